#pragma once

// The themes of the two displays. LVGL applies a display's theme to every
// object created on it; the caller sets it with lv_display_set_theme. Both
// themes are built on the first call and live for ever; a later call binds
// the same theme to `display`. All calls need the GUI lock.

#include "lvgl.h"

#ifdef __cplusplus
extern "C" {
#endif

// The LED matrix: small lv_font_tiny_6, normal lv_font_tiny5_8, large
// lv_font_ark_numerals_regular_10.
lv_theme_t* gui_theme_front_init(lv_display_t* display);

// The grayscale panel: small lv_font_tiny5_8, normal and large
// lv_font_cubic_12.
lv_theme_t* gui_theme_back_init(lv_display_t* display);

#ifdef __cplusplus
}
#endif
