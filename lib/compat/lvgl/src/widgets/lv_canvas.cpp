/*
 * A canvas is an image whose source is a draw buffer it points to; each pixel write, fill or
 * palette change edits that buffer in place and then invalidates the object so the image repaints.
 * lv_canvas_set_buffer wraps caller memory in the canvas's own static_buf and passes it through
 * lv_canvas_set_draw_buf, which also makes the buffer the image source. A layer from
 * lv_canvas_init_layer covers the whole buffer, and lv_canvas_finish_layer renders its tasks into
 * it.
 */
#include "lv_canvas.h"

#include "../lv_widgets_internal.h"

namespace {

lv_canvas_t* as_canvas(lv_obj_t* obj) {
    return reinterpret_cast<lv_canvas_t*>(obj);
}

// A target over every pixel of the buffer with no mask: a 100 x 50 buffer clips to {0, 0, 99, 49}.
lv::draw::Target whole_buffer(lv_draw_buf_t* buf) {
    lv_area_t all{0, 0, static_cast<int32_t>(buf->header.w) - 1,
                  static_cast<int32_t>(buf->header.h) - 1};
    return {buf, 0, 0, all, nullptr};
}

}  // namespace

const lv_obj_class_t lv_canvas_class = {
    &lv_image_class,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "canvas",
    0,
    0,
    LV_OBJ_CLASS_EDITABLE_FALSE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
    sizeof(lv_canvas_t),
    0,
};

lv_obj_t* lv_canvas_create(lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(&lv_canvas_class, parent);
    lv_obj_class_init_obj(obj);
    return obj;
}

void lv_canvas_set_buffer(lv_obj_t* obj, void* buf, int32_t w, int32_t h, lv_color_format_t cf) {
    lv_canvas_t* canvas = as_canvas(obj);
    uint32_t stride = lv_draw_buf_width_to_stride(static_cast<uint32_t>(w), cf);
    // Indexed formats need extra room for 2^bpp palette entries of 4 bytes each; for I4 that is 4
    // << 4 = 64 bytes on top of stride * h.
    uint32_t palette = (cf >= LV_COLOR_FORMAT_I1 && cf <= LV_COLOR_FORMAT_I8)
                           ? (4U << lv_color_format_get_bpp(cf))
                           : 0;
    lv_draw_buf_init(&canvas->static_buf, static_cast<uint32_t>(w), static_cast<uint32_t>(h), cf,
                     stride, buf, stride * static_cast<uint32_t>(h) + palette);
    // Going through lv_canvas_set_draw_buf also sets the image source, so the new buffer is what
    // gets drawn.
    lv_canvas_set_draw_buf(obj, &canvas->static_buf);
}

void lv_canvas_set_draw_buf(lv_obj_t* obj, lv_draw_buf_t* draw_buf) {
    as_canvas(obj)->draw_buf = draw_buf;
    lv_image_set_src(obj, draw_buf);
}

lv_draw_buf_t* lv_canvas_get_draw_buf(lv_obj_t* obj) {
    return as_canvas(obj)->draw_buf;
}

const void* lv_canvas_get_buf(lv_obj_t* obj) {
    lv_draw_buf_t* buf = as_canvas(obj)->draw_buf;
    return buf ? buf->data : nullptr;
}

void lv_canvas_set_px(lv_obj_t* obj, int32_t x, int32_t y, lv_color_t color, lv_opa_t opa) {
    lv_draw_buf_t* buf = as_canvas(obj)->draw_buf;
    // A missing buffer or a coordinate outside 0..w-1 or 0..h-1 makes the call do nothing, not
    // even invalidate.
    if(buf == nullptr || x < 0 || y < 0 || x >= static_cast<int32_t>(buf->header.w) ||
       y >= static_cast<int32_t>(buf->header.h)) {
        return;
    }
    uint8_t* row = buf->data + static_cast<size_t>(y) * buf->header.stride;
    // Colour bytes are stored blue, green, red; any format other than these four leaves the buffer
    // untouched, but the object is still invalidated.
    switch(buf->header.cf) {
    case LV_COLOR_FORMAT_RGB888:
        row[x * 3] = color.blue;
        row[x * 3 + 1] = color.green;
        row[x * 3 + 2] = color.red;
        break;
    case LV_COLOR_FORMAT_ARGB8888:
        row[x * 4] = color.blue;
        row[x * 4 + 1] = color.green;
        row[x * 4 + 2] = color.red;
        row[x * 4 + 3] = opa;
        break;
    case LV_COLOR_FORMAT_XRGB8888:
        row[x * 4] = color.blue;
        row[x * 4 + 1] = color.green;
        row[x * 4 + 2] = color.red;
        // The X byte is written as 255 whatever `opa` is.
        row[x * 4 + 3] = 255;
        break;
    case LV_COLOR_FORMAT_L8:
        row[x] = lv_color_luminance(color);
        break;
    default:
        break;
    }
    lv_obj_invalidate(obj);
}

lv_color32_t lv_canvas_get_px(lv_obj_t* obj, int32_t x, int32_t y) {
    lv_draw_buf_t* buf = as_canvas(obj)->draw_buf;
    if(buf == nullptr) return {0, 0, 0, 0};
    // Reading goes through the shared view and read_px rather than a per-format switch; a missing
    // buffer or an out-of-range point yields all zeros.
    lv::draw::ImageView v = lv::draw::view_of(buf->header, buf->data, buf->data_size);
    if(x < 0 || y < 0 || x >= v.w || y >= v.h) return {0, 0, 0, 0};
    return lv::draw::read_px(v, x, y);
}

void lv_canvas_fill_bg(lv_obj_t* obj, lv_color_t color, lv_opa_t opa) {
    lv_draw_buf_t* buf = as_canvas(obj)->draw_buf;
    if(buf == nullptr) return;
    lv::draw::Target t = whole_buffer(buf);
    // An ARGB8888 buffer is cleared first, so a fill below full opacity lands on a cleared buffer
    // and not on the previous content.
    if(buf->header.cf == LV_COLOR_FORMAT_ARGB8888) lv_draw_buf_clear(buf, nullptr);
    lv::draw::fill_rect(t, t.clip, 0, color, opa, LV_BLEND_MODE_NORMAL);
    lv_obj_invalidate(obj);
}

void lv_canvas_set_palette(lv_obj_t* obj, uint8_t index, lv_color32_t color) {
    lv_draw_buf_t* buf = as_canvas(obj)->draw_buf;
    // The palette entry is set only when there is a buffer, but the object is invalidated either
    // way.
    if(buf) lv_draw_buf_set_palette(buf, index, color);
    lv_obj_invalidate(obj);
}

void lv_canvas_init_layer(lv_obj_t* canvas, lv_layer_t* layer) {
    lv_draw_buf_t* buf = as_canvas(canvas)->draw_buf;
    *layer = {};
    layer->draw_buf = buf;
    if(buf) {
        layer->buf_area = {0, 0, static_cast<int32_t>(buf->header.w) - 1,
                           static_cast<int32_t>(buf->header.h) - 1};
        layer->_clip_area = layer->buf_area;
    }
}

void lv_canvas_finish_layer(lv_obj_t* canvas, lv_layer_t* layer) {
    // The canvas is redrawn only when layer_render reports that it rendered.
    if(layer->draw_buf && lv::layer_render(layer)) lv_obj_invalidate(canvas);
}
