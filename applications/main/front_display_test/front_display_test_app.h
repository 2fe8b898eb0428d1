#pragma once

// The front display test: test patterns on the LED matrix, its brightness
// stepped with Ok and Start, the pattern named on the back display.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t front_display_test_app(void* args);

#ifdef __cplusplus
}
#endif
