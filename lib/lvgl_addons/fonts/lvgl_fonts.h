#pragma once

// The system's nine 1-bit bitmap fonts, generated at build time by fontgen
// from Debian's bitmap fonts and symbols.txt.

#include "lvgl.h"

#ifdef __cplusplus
extern "C" {
#endif

LV_FONT_DECLARE(lv_font_tiny_6)                     // line 5: printable ASCII
LV_FONT_DECLARE(lv_font_tiny5_8)                    // line 7: ASCII, ∞, ▸ ▹ ◂ ◃
LV_FONT_DECLARE(lv_font_cubic_12)                   // line 13: ASCII, ∞
LV_FONT_DECLARE(lv_font_ark_regular_10)             // line 10: ASCII, U+25B6..U+25C3
LV_FONT_DECLARE(lv_font_ark_regular_20)             // line 20: ASCII, U+25B6..U+25C3
LV_FONT_DECLARE(lv_font_ark_numerals_regular_10)    // line 7: digits, ":", h..m, space
LV_FONT_DECLARE(lv_font_ark_numerals_condensed_10)  // line 7: digits, ":"
LV_FONT_DECLARE(lv_font_ark_numerals_small_10)      // line 5: digits, ":"
LV_FONT_DECLARE(lv_font_somybmp_7)                  // line 5: "/", digits

#ifdef __cplusplus
}
#endif
