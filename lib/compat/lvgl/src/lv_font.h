#pragma once

// Fonts with LVGL 9.2's interface: a font answers glyph descriptions and
// glyph bitmaps through its callbacks, and hands letters it lacks to its
// fallback. The system's fonts are in the text format (lv_font_fmt_txt.h).

#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// How a glyph's bitmap is coded: the A formats are alpha masks of 1, 2, 4 or
// 8 bits a pixel.
typedef enum {
    LV_FONT_GLYPH_FORMAT_NONE = 0,
    LV_FONT_GLYPH_FORMAT_A1 = 0x01,
    LV_FONT_GLYPH_FORMAT_A2 = 0x02,
    LV_FONT_GLYPH_FORMAT_A4 = 0x04,
    LV_FONT_GLYPH_FORMAT_A8 = 0x08,
    LV_FONT_GLYPH_FORMAT_IMAGE = 0x19,
    LV_FONT_GLYPH_FORMAT_VECTOR = 0x1A,
    LV_FONT_GLYPH_FORMAT_SVG = 0x1B,
    LV_FONT_GLYPH_FORMAT_CUSTOM = 0xFF,
} lv_font_glyph_format_t;

typedef enum {
    LV_FONT_SUBPX_NONE,
    LV_FONT_SUBPX_HOR,
    LV_FONT_SUBPX_VER,
    LV_FONT_SUBPX_BOTH,
} lv_font_subpx_t;

typedef enum {
    LV_FONT_KERNING_NORMAL,
    LV_FONT_KERNING_NONE,
} lv_font_kerning_t;

typedef struct {
    const lv_font_t* resolved_font;  // the font in the fallback chain that has the glyph
    uint16_t adv_w;                  // advance in pixels
    uint16_t box_w;
    uint16_t box_h;
    int16_t ofs_x;
    int16_t ofs_y;  // from the baseline to the bottom of the box
    lv_font_glyph_format_t format;
    uint8_t is_placeholder : 1;  // the letter is missing: a box stands in for it
    union {
        uint32_t index;  // glyph id in the resolved font
        const void* src;
    } gid;
} lv_font_glyph_dsc_t;

struct lv_font_t {
    bool (*get_glyph_dsc)(const lv_font_t* font,
                          lv_font_glyph_dsc_t* dsc,
                          uint32_t letter,
                          uint32_t letter_next);
    // Writes the glyph into `draw_buf` (or returns data of its own); see
    // lv_font_get_glyph_bitmap.
    const void* (*get_glyph_bitmap)(lv_font_glyph_dsc_t* dsc, lv_draw_buf_t* draw_buf);
    void (*release_glyph)(const lv_font_t* font, lv_font_glyph_dsc_t* dsc);  // may be NULL
    int32_t line_height;
    int32_t base_line;    // from the bottom of the line up to the baseline
    uint8_t subpx : 2;    // lv_font_subpx_t
    uint8_t kerning : 1;  // lv_font_kerning_t
    int8_t underline_position;
    int8_t underline_thickness;
    const void* dsc;  // the font format's own data
    const lv_font_t* fallback;
    void* user_data;
};

#define LV_FONT_DECLARE(font_name) extern const lv_font_t font_name;

// Describes `letter` from the first font of the chain font, font->fallback,
// ... that has it, and sets dsc->resolved_font to that font. When none has
// it, returns false and describes a placeholder instead: a box half the line
// height wide and the line height high (is_placeholder set, resolved_font
// NULL, format NONE), which the label draws as an outline.
bool lv_font_get_glyph_dsc(const lv_font_t* font,
                           lv_font_glyph_dsc_t* dsc,
                           uint32_t letter,
                           uint32_t letter_next);

// The bitmap of a glyph described by lv_font_get_glyph_dsc. The fonts in the
// text format unpack it into `draw_buf` as an A8 mask (box_w x box_h, the A8
// stride) and return `draw_buf`; the buffer must hold at least
// lv_draw_buf_width_to_stride(box_w, A8) x box_h bytes. NULL for a
// placeholder or a glyph without pixels.
const void* lv_font_get_glyph_bitmap(lv_font_glyph_dsc_t* dsc, lv_draw_buf_t* draw_buf);

// Hands back what lv_font_get_glyph_bitmap took (nothing for the text format).
void lv_font_glyph_release_draw_data(lv_font_glyph_dsc_t* dsc);

uint16_t lv_font_get_glyph_width(const lv_font_t* font, uint32_t letter, uint32_t letter_next);
int32_t lv_font_get_line_height(const lv_font_t* font);

#ifdef __cplusplus
}
#endif
