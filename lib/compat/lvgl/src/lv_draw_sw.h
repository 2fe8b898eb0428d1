#pragma once

// The software renderer's primitives (internal). Coordinates are absolute
// display coordinates; a target maps them onto a draw buffer and clips.

#include "lv_internal.h"

namespace lv::draw {

struct RoundMask {
    lv_area_t area;
    int32_t radius;
};

struct Target {
    lv_draw_buf_t* buf;
    int32_t ofs_x;  // absolute coordinates of the buffer's pixel (0, 0)
    int32_t ofs_y;
    lv_area_t clip;
    const RoundMask* mask;
};

// A picture to draw: any supported colour format; indexed formats carry
// their palette.
struct ImageView {
    lv_color_format_t cf;
    int32_t w;
    int32_t h;
    uint32_t stride;
    const uint8_t* data;  // pixels (after the palette)
    const lv_color32_t* palette;
    bool premultiplied;
};

struct ImageStyle {
    lv_opa_t opa;
    lv_color_t recolor;
    lv_opa_t recolor_opa;
    uint32_t scale_x;
    uint32_t scale_y;
    lv_point_t pivot;
    lv_blend_mode_t blend_mode;
};

void fill_rect(const Target& t,
               const lv_area_t& area,
               int32_t radius,
               lv_color_t color,
               lv_opa_t opa,
               lv_blend_mode_t mode,
               lv_grad_dir_t grad_dir = LV_GRAD_DIR_NONE,
               lv_color_t grad_color = {});
void border(const Target& t,
            const lv_area_t& area,
            int32_t radius,
            int32_t width,
            lv_color_t color,
            lv_opa_t opa,
            lv_blend_mode_t mode);
// Blends `color` through an A8 mask (a glyph from lv_font_get_glyph_bitmap:
// header w, h and stride) with the mask's top-left corner at (x, y).
void glyph(const Target& t,
           int32_t x,
           int32_t y,
           const lv_draw_buf_t& mask,
           lv_color_t color,
           lv_opa_t opa,
           lv_blend_mode_t mode);
// Draws the image with its top-left corner at `pos`, scaled about the pivot.
void image(const Target& t, const ImageView& img, lv_point_t pos, const ImageStyle& style);
lv_color32_t read_px(const ImageView& img, int32_t x, int32_t y);
ImageView view_of(const lv_image_header_t& header, const uint8_t* data, uint32_t data_size);

}  // namespace lv::draw
