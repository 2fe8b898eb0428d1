#pragma once

// The back display test: test patterns on the panel, its brightness stepped
// with Ok and Start, the pattern named on the front display.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t back_display_test(void* args);

#ifdef __cplusplus
}
#endif
