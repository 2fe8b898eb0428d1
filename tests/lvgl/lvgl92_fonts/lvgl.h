/*
 * Declares the font-side interface of LVGL 9.2 that generated font sources compile against: the
 * lv_font_t record with its glyph callbacks, the per-glyph description that a lookup fills in, and
 * the text-font tables that a font's dsc pointer leads to. For text fonts, the two _fmt_txt
 * functions at the end serve as the lookup and bitmap callbacks. They read an
 * lv_font_fmt_txt_dsc_t, which ties together the bitmap bytes, a descriptor for each glyph, the
 * character maps and optional kerning data.
 */
#pragma once

// A stand-in for LVGL 9.2's "lvgl.h" holding nothing but its font types and
// functions, with 9.2's names and fields. The generated fonts are compiled
// against it once more (tests/lvgl/CMakeLists.txt), so a type, field or
// function that LVGL 9.2 does not have breaks the build, not a later move to
// the real library. Declarations only: nothing here is linked.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LV_ATTRIBUTE_LARGE_CONST

typedef struct lv_font_t lv_font_t;
typedef struct lv_draw_buf_t lv_draw_buf_t;  // opaque here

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
    const lv_font_t* resolved_font;
    uint16_t adv_w;
    uint16_t box_w;
    uint16_t box_h;
    int16_t ofs_x;
    int16_t ofs_y;
    lv_font_glyph_format_t format;
    uint8_t is_placeholder : 1;
    // Either a numeric glyph index or a pointer to glyph source data shares this storage.
    union {
        uint32_t index;
        const void* src;
    } gid;
    struct lv_cache_entry_t* entry;
} lv_font_glyph_dsc_t;

// fallback names another font to try, and dsc holds the format's own data, an
// lv_font_fmt_txt_dsc_t for text fonts.
struct lv_font_t {
    bool (*get_glyph_dsc)(const lv_font_t*, lv_font_glyph_dsc_t*, uint32_t, uint32_t);
    const void* (*get_glyph_bitmap)(lv_font_glyph_dsc_t*, lv_draw_buf_t*);
    void (*release_glyph)(const lv_font_t*, lv_font_glyph_dsc_t*);
    int32_t line_height;
    int32_t base_line;
    // Two bits hold the four lv_font_subpx_t values; the one bit below holds the two
    // lv_font_kerning_t values.
    uint8_t subpx : 2;
    uint8_t kerning : 1;
    int8_t underline_position;
    int8_t underline_thickness;
    const void* dsc;
    const lv_font_t* fallback;
    void* user_data;
};

#define LV_FONT_DECLARE(font_name) extern const lv_font_t font_name;

bool lv_font_get_glyph_dsc(const lv_font_t*, lv_font_glyph_dsc_t*, uint32_t, uint32_t);
const void* lv_font_get_glyph_bitmap(lv_font_glyph_dsc_t*, lv_draw_buf_t*);
void lv_font_glyph_release_draw_data(lv_font_glyph_dsc_t*);
uint16_t lv_font_get_glyph_width(const lv_font_t*, uint32_t, uint32_t);
int32_t lv_font_get_line_height(const lv_font_t*);

// The text font format (lv_font_fmt_txt.h), with LVGL's default of small
// glyph tables (LV_FONT_FMT_TXT_LARGE 0).
typedef struct {
    // The bitmap offset and the advance share one 32-bit word, so offsets run up to 2^20 - 1 and
    // advances up to 4095. Box sizes fit 0 to 255, and offsets fit -128 to 127.
    uint32_t bitmap_index : 20;
    uint32_t adv_w : 12;
    uint8_t box_w;
    uint8_t box_h;
    int8_t ofs_x;
    int8_t ofs_y;
} lv_font_fmt_txt_glyph_dsc_t;

typedef enum {
    LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL,
    LV_FONT_FMT_TXT_CMAP_SPARSE_FULL,
    LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY,
    LV_FONT_FMT_TXT_CMAP_SPARSE_TINY,
} lv_font_fmt_txt_cmap_type_t;

typedef struct {
    // Code points from range_start onward, range_length of them, map to glyphs counted from
    // glyph_id_start; the type decides which of the two lists is read.
    uint32_t range_start;
    uint16_t range_length;
    uint16_t glyph_id_start;
    const uint16_t* unicode_list;
    const void* glyph_id_ofs_list;
    uint16_t list_length;
    lv_font_fmt_txt_cmap_type_t type;
} lv_font_fmt_txt_cmap_t;

typedef struct {
    const void* glyph_ids;
    const int8_t* values;
    // The pair count and the id width share one word, which caps pair_cnt below 2^30.
    uint32_t pair_cnt : 30;
    uint32_t glyph_ids_size : 2;
} lv_font_fmt_txt_kern_pair_t;

typedef struct {
    // A left_class_cnt by right_class_cnt table, reached through each glyph's left and right class
    // mapping.
    const int8_t* class_pair_values;
    const uint8_t* left_class_mapping;
    const uint8_t* right_class_mapping;
    uint8_t left_class_cnt;
    uint8_t right_class_cnt;
} lv_font_fmt_txt_kern_classes_t;

typedef enum {
    LV_FONT_FMT_TXT_PLAIN = 0,
    LV_FONT_FMT_TXT_COMPRESSED = 1,
    LV_FONT_FMT_TXT_COMPRESSED_NO_PREFILTER = 1,
} lv_font_fmt_txt_bitmap_format_t;

typedef struct {
    const uint8_t* glyph_bitmap;
    const lv_font_fmt_txt_glyph_dsc_t* glyph_dsc;
    const lv_font_fmt_txt_cmap_t* cmaps;
    // Points to either a kern_pair or a kern_classes table, as the kern_classes bit selects.
    const void* kern_dsc;
    uint16_t kern_scale;
    // Nine bits allow up to 511 character maps, and four bits allow a bpp up to 15.
    uint16_t cmap_num : 9;
    uint16_t bpp : 4;
    uint16_t kern_classes : 1;
    uint16_t bitmap_format : 2;
} lv_font_fmt_txt_dsc_t;

bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t*, lv_font_glyph_dsc_t*, uint32_t, uint32_t);
const void* lv_font_get_bitmap_fmt_txt(lv_font_glyph_dsc_t*, lv_draw_buf_t*);

#ifdef __cplusplus
}
#endif
