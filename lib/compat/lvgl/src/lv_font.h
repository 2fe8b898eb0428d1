#pragma once

// Fonts: glyph metrics and bitmaps reached through the font's callbacks.
// The system's fonts are 1 bit per pixel.

#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    const lv_font_t* resolved_font;
    uint16_t adv_w;  // advance in pixels
    uint16_t box_w;
    uint16_t box_h;
    int16_t ofs_x;
    int16_t ofs_y;  // from the baseline to the bottom of the box
    uint8_t bpp;
    uint8_t is_placeholder;
    uint32_t gid;  // index the font's bitmap callback understands
} lv_font_glyph_dsc_t;

struct lv_font_t {
    bool (*get_glyph_dsc)(const lv_font_t* font,
                          lv_font_glyph_dsc_t* dsc,
                          uint32_t letter,
                          uint32_t letter_next);
    // Rows of box_w bits, each row starting on a new byte; MSB first.
    const uint8_t* (*get_glyph_bitmap)(const lv_font_glyph_dsc_t* dsc);
    int32_t line_height;
    int32_t base_line;  // from the bottom of the line to the baseline
    int8_t underline_position;
    int8_t underline_thickness;
    const void* dsc;
    const lv_font_t* fallback;
    void* user_data;
};

#define LV_FONT_DECLARE(font_name) extern const lv_font_t font_name;

bool lv_font_get_glyph_dsc(const lv_font_t* font,
                           lv_font_glyph_dsc_t* dsc,
                           uint32_t letter,
                           uint32_t letter_next);
const uint8_t* lv_font_get_glyph_bitmap(const lv_font_glyph_dsc_t* dsc);
uint16_t lv_font_get_glyph_width(const lv_font_t* font, uint32_t letter, uint32_t letter_next);
int32_t lv_font_get_line_height(const lv_font_t* font);

// A font made of a sorted glyph table (what the font generator writes).
typedef struct {
    uint32_t unicode;
    uint32_t bitmap_index;
    uint8_t adv_w;
    uint8_t box_w;
    uint8_t box_h;
    int8_t ofs_x;
    int8_t ofs_y;
} lv_font_table_glyph_t;

typedef struct {
    const lv_font_table_glyph_t* glyphs;  // sorted by unicode
    uint32_t glyph_count;
    const uint8_t* bitmaps;
} lv_font_table_dsc_t;

bool lv_font_table_get_glyph_dsc(const lv_font_t* font,
                                 lv_font_glyph_dsc_t* dsc,
                                 uint32_t letter,
                                 uint32_t letter_next);
const uint8_t* lv_font_table_get_glyph_bitmap(const lv_font_glyph_dsc_t* dsc);

#ifdef __cplusplus
}
#endif
