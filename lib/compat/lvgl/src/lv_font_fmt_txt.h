#pragma once

// LVGL 9.2's text font format, the one its font converter writes: a glyph
// table, character maps from code points to glyph ids, and the glyphs'
// bitmaps. Plain (uncompressed) bitmaps only; kerning is not applied.

#include "lv_font.h"

#ifdef __cplusplus
extern "C" {
#endif

// Glyph id 0 is reserved: no glyph.
typedef struct {
    uint32_t bitmap_index : 20;  // byte offset of the glyph's bitmap
    uint32_t adv_w : 12;         // advance in 1/16 pixels
    uint8_t box_w;
    uint8_t box_h;
    int8_t ofs_x;
    int8_t ofs_y;  // from the baseline to the bottom of the box
} lv_font_fmt_txt_glyph_dsc_t;

// How a character map turns a code point into a glyph id. `rcp` is the code
// point less range_start:
//   FORMAT0_TINY  every code of the range:      glyph_id_start + rcp
//   FORMAT0_FULL  codes with gaps:              glyph_id_start + ofs[rcp]
//                 (uint8_t offsets; 0 anywhere but at rcp 0 marks a gap)
//   SPARSE_TINY   the rcp listed in unicode_list, index i: glyph_id_start + i
//   SPARSE_FULL   likewise:                     glyph_id_start + ofs[i]
//                 (uint16_t offsets)
typedef enum {
    LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL,
    LV_FONT_FMT_TXT_CMAP_SPARSE_FULL,
    LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY,
    LV_FONT_FMT_TXT_CMAP_SPARSE_TINY,
} lv_font_fmt_txt_cmap_type_t;

typedef struct {
    uint32_t range_start;
    uint16_t range_length;  // codes range_start .. range_start + range_length - 1
    uint16_t glyph_id_start;
    const uint16_t* unicode_list;  // sorted rcp values (sparse maps)
    const void* glyph_id_ofs_list;
    uint16_t list_length;
    lv_font_fmt_txt_cmap_type_t type;
} lv_font_fmt_txt_cmap_t;

typedef enum {
    LV_FONT_FMT_TXT_PLAIN = 0,
    LV_FONT_FMT_TXT_COMPRESSED = 1,
    LV_FONT_FMT_TXT_COMPRESSED_NO_PREFILTER = 1,
} lv_font_fmt_txt_bitmap_format_t;

// Each glyph's bitmap is one continuous stream of box_w x box_h pixels of
// `bpp` bits, rows not padded, most significant bits first; every glyph
// starts on a byte.
typedef struct {
    const uint8_t* glyph_bitmap;
    const lv_font_fmt_txt_glyph_dsc_t* glyph_dsc;
    const lv_font_fmt_txt_cmap_t* cmaps;
    const void* kern_dsc;  // NULL: no kerning (tables given here are not applied)
    uint16_t kern_scale;
    uint16_t cmap_num : 9;
    uint16_t bpp : 4;  // 1, 2, 4 or 8
    uint16_t kern_classes : 1;
    uint16_t bitmap_format : 2;  // lv_font_fmt_txt_bitmap_format_t
} lv_font_fmt_txt_dsc_t;

// The lv_font_t callbacks of a font whose dsc is an lv_font_fmt_txt_dsc_t.
// A tab is a space twice as wide.
bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t* font,
                                   lv_font_glyph_dsc_t* dsc,
                                   uint32_t letter,
                                   uint32_t letter_next);
// Unpacks the glyph into `draw_buf` as an A8 mask (0x00/0xFF for 1 bpp,
// LVGL's opacity steps for 2 and 4 bpp) of the A8 stride, sets the buffer's
// header to the glyph's size and returns `draw_buf`. NULL for a glyph without
// pixels, a compressed font, or a buffer too small.
const void* lv_font_get_bitmap_fmt_txt(lv_font_glyph_dsc_t* dsc, lv_draw_buf_t* draw_buf);

#ifdef __cplusplus
}
#endif
