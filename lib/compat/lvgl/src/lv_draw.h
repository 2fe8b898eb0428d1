#pragma once

// Draw buffers, image descriptors and the drawing layer of canvases.

#include "lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LV_IMAGE_HEADER_MAGIC 0x19

typedef enum {
    LV_IMAGE_FLAGS_PREMULTIPLIED = 0x0001,
    LV_IMAGE_FLAGS_COMPRESSED = 0x0008,
    LV_IMAGE_FLAGS_ALLOCATED = 0x0010,
    LV_IMAGE_FLAGS_MODIFIABLE = 0x0020,
} lv_image_flags_t;

typedef struct {
    uint32_t magic : 8;
    uint32_t cf : 8;
    uint32_t flags : 16;
    uint32_t w : 16;
    uint32_t h : 16;
    uint32_t stride : 16;
    uint32_t reserved_2 : 16;
} lv_image_header_t;

// An image in memory. Indexed formats start with their palette of
// lv_color32_t entries.
typedef struct {
    lv_image_header_t header;
    uint32_t data_size;
    const uint8_t* data;
    const void* reserved;
} lv_image_dsc_t;

struct lv_draw_buf_t {
    lv_image_header_t header;
    uint32_t data_size;
    uint8_t* data;
    void* unaligned_data;
};

// The stride is width x pixel size (rounded up to bytes) when 0 is given.
uint32_t lv_draw_buf_width_to_stride(uint32_t w, lv_color_format_t color_format);
lv_draw_buf_t* lv_draw_buf_create(uint32_t w, uint32_t h, lv_color_format_t cf, uint32_t stride);
void lv_draw_buf_destroy(lv_draw_buf_t* draw_buf);
lv_result_t lv_draw_buf_init(lv_draw_buf_t* draw_buf,
                             uint32_t w,
                             uint32_t h,
                             lv_color_format_t cf,
                             uint32_t stride,
                             void* data,
                             uint32_t data_size);
// Zeroes the pixels of `a` (NULL: the whole buffer), in buffer coordinates.
void lv_draw_buf_clear(lv_draw_buf_t* draw_buf, const lv_area_t* a);
void lv_draw_buf_set_flag(lv_draw_buf_t* draw_buf, lv_image_flags_t flag);
void lv_draw_buf_clear_flag(lv_draw_buf_t* draw_buf, lv_image_flags_t flag);
bool lv_draw_buf_has_flag(const lv_draw_buf_t* draw_buf, lv_image_flags_t flag);
void lv_draw_buf_set_palette(lv_draw_buf_t* draw_buf, uint8_t index, lv_color32_t color);

// The area a w x h image covers when scaled by scale_x, scale_y (256: 1x)
// about `pivot`, relative to its unscaled top-left corner: each corner goes
// to pivot + ((corner - pivot) * scale >> 8), and the far edges end one
// pixel before the scaled width and height. Rotation is not supported:
// `angle` must be 0.
void lv_image_buf_get_transformed_area(lv_area_t* res,
                                       int32_t w,
                                       int32_t h,
                                       int32_t angle,
                                       uint16_t scale_x,
                                       uint16_t scale_y,
                                       const lv_point_t* pivot);

// What every draw descriptor starts with: where the draw comes from.
typedef struct {
    lv_obj_t* obj;
    lv_part_t part;
    uint32_t id1;
    uint32_t id2;
    lv_layer_t* layer;
    size_t dsc_size;
    void* user_data;
} lv_draw_dsc_base_t;

#define LV_GRADIENT_MAX_STOPS 2

typedef struct {
    lv_color_t color;
    lv_opa_t opa;
    uint8_t frac;  // position, 0..255
} lv_gradient_stop_t;

typedef struct {
    lv_gradient_stop_t stops[LV_GRADIENT_MAX_STOPS];
    uint8_t stops_count;
    lv_grad_dir_t dir : 3;
} lv_grad_dsc_t;

// A rectangle as LVGL describes it. This renderer draws the background
// (plain, or a horizontal or vertical gradient from the first stop's colour
// to the second's) and a full border; the background image, outline and
// shadow fields are accepted and not drawn.
typedef struct {
    lv_draw_dsc_base_t base;
    int32_t radius;
    lv_opa_t bg_opa;
    lv_color_t bg_color;
    lv_grad_dsc_t bg_grad;
    const void* bg_image_src;
    const void* bg_image_symbol_font;
    lv_color_t bg_image_recolor;
    lv_opa_t bg_image_opa;
    lv_opa_t bg_image_recolor_opa;
    uint8_t bg_image_tiled;
    lv_color_t border_color;
    int32_t border_width;
    lv_opa_t border_opa;
    lv_border_side_t border_side : 5;
    uint8_t border_post : 1;
    lv_color_t outline_color;
    int32_t outline_width;
    int32_t outline_pad;
    lv_opa_t outline_opa;
    lv_color_t shadow_color;
    int32_t shadow_width;
    int32_t shadow_offset_x;
    int32_t shadow_offset_y;
    int32_t shadow_spread;
    lv_opa_t shadow_opa;
} lv_draw_rect_dsc_t;

void lv_draw_rect_dsc_init(lv_draw_rect_dsc_t* dsc);

// A layer: draw tasks queued over a draw buffer, rendered when the layer is
// finished (lv_canvas_finish_layer).
struct lv_layer_t {
    lv_draw_buf_t* draw_buf;
    lv_area_t buf_area;
    lv_area_t _clip_area;
    void* draw_task_head;
};

void lv_draw_rect(lv_layer_t* layer, const lv_draw_rect_dsc_t* dsc, const lv_area_t* coords);

#ifdef __cplusplus
}
#endif
