#pragma once

// The Orvo application, the Orvo position of the mode switch: the focus
// timer on both displays, with status lights and sounds.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body (the "Orvo" row); the argument is ignored. Returns 0.
int32_t orvo_app(void* context);

#ifdef __cplusplus
}
#endif
