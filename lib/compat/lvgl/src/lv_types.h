/*
 * Declares the value types, helper macros and forward declarations that the library shares: pixel
 * coordinates with a tagged encoding for percentages and content size, areas, alignments,
 * directions, opacities, blue-green-red colours and colour formats. The area and colour functions
 * are only declared here. Everything sits inside extern "C", so C and C++ callers share the same
 * names.
 */
#pragma once

// Basic types shared by the whole library: results, coordinates, areas,
// colours and opacities, with LVGL 9's names and encodings.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LVGL_VERSION_MAJOR 9
#define LVGL_VERSION_MINOR 2
#define LVGL_VERSION_PATCH 0

// Default refresh and animation period. The GUI runs the timer handler every
// 8 ms, so 8 lets both displays reach 125 frames per second.
#define LV_DEF_REFR_PERIOD 8
#define LV_DPI_DEF 130
#define LV_INV_BUF_SIZE 32
#define LV_SCROLL_ANIM_TIME_MIN 200
#define LV_SCROLL_ANIM_TIME_MAX 400
#define LV_FS_DEFAULT_DRIVE_LETTER 'C'
// Placement of large constant tables such as font bitmaps (none needed here).
#define LV_ATTRIBUTE_LARGE_CONST

typedef enum { LV_RESULT_INVALID = 0, LV_RESULT_OK } lv_result_t;

// These macros can evaluate an argument more than once, so an argument with side effects may run
// twice. Example: LV_CLAMP(0, 300, 255) = LV_MAX(0, 255) = 255.
#define LV_MIN(a, b) ((a) < (b) ? (a) : (b))
#define LV_MAX(a, b) ((a) > (b) ? (a) : (b))
#define LV_ABS(x) ((x) > 0 ? (x) : (-(x)))
#define LV_CLAMP(min, val, max) (LV_MAX(min, (LV_MIN(val, max))))
#define LV_UNUSED(x) ((void)x)

// Coordinates: plain pixels, or "special" values (percentages, content size)
// marked by bit 29.
#define LV_COORD_TYPE_SHIFT (29U)
// The mask covers bits 29 and 30. A small negative pixel value has both bits set, because of sign
// extension, so LV_COORD_IS_PX accepts that case as well as both bits clear.
#define LV_COORD_TYPE_MASK (3 << LV_COORD_TYPE_SHIFT)
#define LV_COORD_TYPE_PX (0 << LV_COORD_TYPE_SHIFT)
#define LV_COORD_TYPE_SPEC (1 << LV_COORD_TYPE_SHIFT)
#define LV_COORD_PLAIN(x) ((x) & ~LV_COORD_TYPE_MASK)
#define LV_COORD_IS_PX(x)                              \
    ((((x)&LV_COORD_TYPE_MASK) == LV_COORD_TYPE_PX) || \
     (((x)&LV_COORD_TYPE_MASK) == LV_COORD_TYPE_MASK))
#define LV_COORD_IS_SPEC(x) (((x)&LV_COORD_TYPE_MASK) == LV_COORD_TYPE_SPEC)
#define LV_COORD_SET_SPEC(x) ((x) | LV_COORD_TYPE_SPEC)
// 2^29 - 1 = 536870911, the largest value below the tag bit.
#define LV_COORD_MAX ((1 << LV_COORD_TYPE_SHIFT) - 1)
#define LV_COORD_MIN (-LV_COORD_MAX)
// A special value with every plain bit set; this is above LV_PCT_STORED_MAX, so it never reads as
// a percentage.
#define LV_SIZE_CONTENT LV_COORD_SET_SPEC(LV_COORD_MAX)
// A percentage of 0 or more is stored as it is, up to LV_PCT_POS_MAX = 268435455. A negative x is
// stored as LV_PCT_POS_MAX - x, which lies above that limit, and LV_COORD_GET_PCT reverses it.
// Example: LV_PCT(-10) stores POS_MAX + 10, and GET_PCT gives POS_MAX - (POS_MAX + 10) = -10.
// Values past the limit are clamped, so nothing exceeds LV_PCT_STORED_MAX.
#define LV_PCT_STORED_MAX (LV_COORD_MAX - 1)
#define LV_PCT_POS_MAX (LV_PCT_STORED_MAX / 2)
#define LV_PCT(x)                                                                 \
    (LV_COORD_SET_SPEC(((x) < 0 ? (LV_PCT_POS_MAX - LV_MAX((x), -LV_PCT_POS_MAX)) \
                                : LV_MIN((x), LV_PCT_POS_MAX))))
#define LV_COORD_IS_PCT(x) ((LV_COORD_IS_SPEC(x) && LV_COORD_PLAIN(x) <= LV_PCT_STORED_MAX))
#define LV_COORD_GET_PCT(x) \
    (LV_COORD_PLAIN(x) > LV_PCT_POS_MAX ? LV_PCT_POS_MAX - LV_COORD_PLAIN(x) : LV_COORD_PLAIN(x))
#define LV_RADIUS_CIRCLE 0x7FFF

typedef struct {
    int32_t x;
    int32_t y;
} lv_point_t;

typedef struct {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
} lv_area_t;

typedef enum {
    LV_ALIGN_DEFAULT = 0,
    LV_ALIGN_TOP_LEFT,
    LV_ALIGN_TOP_MID,
    LV_ALIGN_TOP_RIGHT,
    LV_ALIGN_BOTTOM_LEFT,
    LV_ALIGN_BOTTOM_MID,
    LV_ALIGN_BOTTOM_RIGHT,
    LV_ALIGN_LEFT_MID,
    LV_ALIGN_RIGHT_MID,
    LV_ALIGN_CENTER,
} lv_align_t;

// Bit flags that can be combined: HOR is 0x03, VER is 0x0C and ALL is 0x0F.
typedef enum {
    LV_DIR_NONE = 0x00,
    LV_DIR_LEFT = (1 << 0),
    LV_DIR_RIGHT = (1 << 1),
    LV_DIR_TOP = (1 << 2),
    LV_DIR_BOTTOM = (1 << 3),
    LV_DIR_HOR = LV_DIR_LEFT | LV_DIR_RIGHT,
    LV_DIR_VER = LV_DIR_TOP | LV_DIR_BOTTOM,
    LV_DIR_ALL = LV_DIR_HOR | LV_DIR_VER,
} lv_dir_t;

void lv_area_set(lv_area_t* area, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t lv_area_get_width(const lv_area_t* area);
int32_t lv_area_get_height(const lv_area_t* area);
uint32_t lv_area_get_size(const lv_area_t* area);
void lv_area_copy(lv_area_t* dest, const lv_area_t* src);
void lv_area_move(lv_area_t* area, int32_t x_ofs, int32_t y_ofs);
// Grows the area by `w_extra` on the left and right, `h_extra` above and below.
void lv_area_increase(lv_area_t* area, int32_t w_extra, int32_t h_extra);
bool lv_area_intersect(lv_area_t* res, const lv_area_t* a1, const lv_area_t* a2);
void lv_area_join(lv_area_t* res, const lv_area_t* a1, const lv_area_t* a2);
bool lv_area_is_in(const lv_area_t* ain, const lv_area_t* aholder, int32_t radius);
bool lv_area_is_on(const lv_area_t* a1, const lv_area_t* a2);
bool lv_area_is_point_on(const lv_area_t* a, const lv_point_t* p, int32_t radius);

// Opacity
typedef uint8_t lv_opa_t;
// Opacity runs from 0 to 255. Each numbered level is 255 times its percentage, rounded down:
// LV_OPA_50 = 127 from 127.5, and LV_OPA_30 = 76 from 76.5.
enum {
    LV_OPA_TRANSP = 0,
    LV_OPA_0 = 0,
    LV_OPA_10 = 25,
    LV_OPA_20 = 51,
    LV_OPA_30 = 76,
    LV_OPA_40 = 102,
    LV_OPA_50 = 127,
    LV_OPA_60 = 153,
    LV_OPA_70 = 178,
    LV_OPA_80 = 204,
    LV_OPA_90 = 229,
    LV_OPA_100 = 255,
    LV_OPA_COVER = 255,
};
#define LV_OPA_MIN 2
#define LV_OPA_MAX 253

// Colours: 24-bit, stored blue, green, red like the RGB888 frame buffer.
typedef struct {
    // The field order sets the byte order in memory: blue first, red last.
    uint8_t blue;
    uint8_t green;
    uint8_t red;
} lv_color_t;

// Same byte order as lv_color_t, with alpha as the fourth byte.
typedef struct {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
} lv_color32_t;

// The enumerators are not declared in numeric order (RGB888 is 0x0F, RGB565 is 0x12), so code
// should compare the codes and not rely on their order here.
typedef enum {
    LV_COLOR_FORMAT_UNKNOWN = 0,
    LV_COLOR_FORMAT_RAW = 0x01,
    LV_COLOR_FORMAT_RAW_ALPHA = 0x02,
    LV_COLOR_FORMAT_L8 = 0x06,
    LV_COLOR_FORMAT_I1 = 0x07,
    LV_COLOR_FORMAT_I2 = 0x08,
    LV_COLOR_FORMAT_I4 = 0x09,
    LV_COLOR_FORMAT_I8 = 0x0A,
    LV_COLOR_FORMAT_A8 = 0x0E,
    LV_COLOR_FORMAT_RGB565 = 0x12,
    LV_COLOR_FORMAT_RGB888 = 0x0F,
    LV_COLOR_FORMAT_ARGB8888 = 0x10,
    LV_COLOR_FORMAT_XRGB8888 = 0x11,
    LV_COLOR_FORMAT_A1 = 0x0B,
    LV_COLOR_FORMAT_A2 = 0x0C,
    LV_COLOR_FORMAT_A4 = 0x0D,
} lv_color_format_t;

lv_color_t lv_color_hex(uint32_t c);
lv_color_t lv_color_make(uint8_t r, uint8_t g, uint8_t b);
lv_color_t lv_color_white(void);
lv_color_t lv_color_black(void);
uint32_t lv_color_to_int(lv_color_t c);
bool lv_color_eq(lv_color_t c1, lv_color_t c2);
lv_color32_t lv_color_to_32(lv_color_t color, lv_opa_t opa);
// `mix` = 255 gives c1, 0 gives c2.
lv_color_t lv_color_mix(lv_color_t c1, lv_color_t c2, uint8_t mix);
lv_color_t lv_color_darken(lv_color_t c, lv_opa_t lvl);
lv_color_t lv_color_lighten(lv_color_t c, lv_opa_t lvl);
uint8_t lv_color_luminance(lv_color_t c);
uint8_t lv_color_format_get_bpp(lv_color_format_t cf);
uint8_t lv_color_format_get_size(lv_color_format_t cf);
bool lv_color_format_has_alpha(lv_color_format_t cf);

typedef enum {
    LV_BLEND_MODE_NORMAL,
    LV_BLEND_MODE_ADDITIVE,
    LV_BLEND_MODE_SUBTRACTIVE,
    LV_BLEND_MODE_MULTIPLY,
} lv_blend_mode_t;

typedef enum {
    LV_TEXT_ALIGN_AUTO,
    LV_TEXT_ALIGN_LEFT,
    LV_TEXT_ALIGN_CENTER,
    LV_TEXT_ALIGN_RIGHT,
} lv_text_align_t;

// Bit flags: FULL is the four sides together, and INTERNAL is a separate bit outside FULL.
typedef enum {
    LV_BORDER_SIDE_NONE = 0x00,
    LV_BORDER_SIDE_BOTTOM = 0x01,
    LV_BORDER_SIDE_TOP = 0x02,
    LV_BORDER_SIDE_LEFT = 0x04,
    LV_BORDER_SIDE_RIGHT = 0x08,
    LV_BORDER_SIDE_FULL = 0x0F,
    LV_BORDER_SIDE_INTERNAL = 0x10,
} lv_border_side_t;

typedef enum {
    LV_GRAD_DIR_NONE,
    LV_GRAD_DIR_VER,
    LV_GRAD_DIR_HOR,
} lv_grad_dir_t;

typedef enum {
    LV_BASE_DIR_LTR = 0x00,
    LV_BASE_DIR_RTL = 0x01,
    LV_BASE_DIR_AUTO = 0x02,
} lv_base_dir_t;

// Incomplete types, so headers can pass pointers to these objects without including each other's
// definitions.
typedef struct lv_obj_t lv_obj_t;
typedef struct lv_obj_class_t lv_obj_class_t;
typedef struct lv_display_t lv_display_t;
typedef struct lv_group_t lv_group_t;
typedef struct lv_theme_t lv_theme_t;
typedef struct lv_font_t lv_font_t;
typedef struct lv_event_t lv_event_t;
typedef struct lv_timer_t lv_timer_t;
typedef struct lv_anim_t lv_anim_t;
typedef struct lv_draw_buf_t lv_draw_buf_t;
typedef struct lv_layer_t lv_layer_t;

#ifdef __cplusplus
}
#endif
