#pragma once

// The picture shown where an image or animation cannot be loaded: a 9 x 9
// magenta square outline with a diagonal cross, on a transparent ground.

#include "lvgl.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const lv_image_dsc_t I_load_error_9x9;

#ifdef __cplusplus
}
#endif
