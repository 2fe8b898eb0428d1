#pragma once

// The canvas application: an empty canvas on the front display, until the
// drawing interface arrives.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t canvas_app(void* args);

#ifdef __cplusplus
}
#endif
