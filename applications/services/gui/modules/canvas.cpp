/*
 * Provides a drawing surface: a widget that owns an LVGL canvas child and an RGB888 draw buffer
 * sized at allocation. Pixels and lines are written straight into the buffer bytes. Rectangles
 * instead go through an LVGL layer that the outermost canvas_draw_begin opens and the matching
 * canvas_draw_end flushes, with draw_nested counting the depth. Colours, line width and opacities
 * live on the record and are read by each drawing call. The destructor releases the buffer after
 * LVGL has removed the canvas child.
 */
#include "canvas.h"

#include <cstdlib>

#include "tovi/core/check.h"

namespace {

lv_color_t to_lv(Color color) {
    return lv_color_make(color.r, color.g, color.b);
}

void canvas_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* canvas = reinterpret_cast<Canvas*>(obj);
    canvas->canvas = lv_canvas_create(obj);
    canvas->draw_buf = nullptr;
    // The defaults are a white fill and line, 1 px wide and fully opaque. The zeroed layer starts
    // with no queued draw tasks.
    canvas->fill_color = color_hex_to_rgb(0xFFFFFF);
    canvas->line_color = color_hex_to_rgb(0xFFFFFF);
    canvas->line_width = 1;
    canvas->fill_opacity = 255;
    canvas->line_opacity = 255;
    canvas->layer = {};
    canvas->draw_nested = 0;
}

// The LVGL canvas (a child) has gone already, so the buffer is free to go.
void canvas_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* canvas = reinterpret_cast<Canvas*>(obj);
    canvas->canvas = nullptr;
    if(canvas->draw_buf) lv_draw_buf_destroy(canvas->draw_buf);
    canvas->draw_buf = nullptr;
}

}  // namespace

extern "C" {

const lv_obj_class_t canvas_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = canvas_constructor,
    .destructor_cb = canvas_destructor,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-canvas",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(Canvas),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

Canvas* canvas_alloc(Widget* parent, int32_t width, int32_t height) {
    tovi_check(width > 0 && height > 0);
    lv_obj_t* obj = widget_create_obj(&canvas_lvgl_class, parent);
    auto* canvas = reinterpret_cast<Canvas*>(obj);
    // Each RGB888 pixel takes three bytes and rows have no padding, so a width of 10 gives a
    // stride of 30 bytes.
    canvas->draw_buf =
        lv_draw_buf_create(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           LV_COLOR_FORMAT_RGB888, static_cast<uint32_t>(width) * 3);
    tovi_check(canvas->draw_buf);
    // A null area clears the whole buffer, so the canvas starts out cleared.
    lv_draw_buf_clear(canvas->draw_buf, nullptr);
    lv_canvas_set_draw_buf(canvas->canvas, canvas->draw_buf);
    // Laying out now gives the canvas its size at once, and canvas_draw_pixel reads that size
    // through lv_obj_get_width and lv_obj_get_height.
    lv_obj_update_layout(canvas->canvas);
    return canvas;
}

void canvas_free(Canvas* canvas) {
    tovi_check(canvas);
    // A pass still open at deletion would never reach its canvas_draw_end.
    tovi_check(canvas->draw_nested == 0);
    lv_obj_delete(&canvas->base.obj);
}

Widget* canvas_get_base(Canvas* canvas) {
    tovi_check(canvas);
    return &canvas->base;
}

void canvas_draw_begin(Canvas* canvas) {
    tovi_check(canvas);
    if(canvas->draw_nested == 0) {
        // LVGL draws into layers only while a display is refreshing.
        lv_refr_set_disp_refreshing(lv_obj_get_display(canvas->canvas));
        lv_canvas_init_layer(canvas->canvas, &canvas->layer);
    }
    canvas->draw_nested++;
}

void canvas_draw_end(Canvas* canvas) {
    tovi_check(canvas);
    tovi_check(canvas->draw_nested > 0);
    // Only the end that brings the depth back to zero does any work. The sequence begin, begin,
    // end, end finishes the layer once, on the second end.
    if(--canvas->draw_nested > 0) return;
    // Finishing the layer renders the queued rectangles into the buffer. With nothing queued,
    // invalidating still shows any direct pixel writes made during the pass.
    if(canvas->layer.draw_task_head != nullptr)
        lv_canvas_finish_layer(canvas->canvas, &canvas->layer);
    else
        lv_obj_invalidate(canvas->canvas);
}

void canvas_clear(Canvas* canvas) {
    tovi_check(canvas);
    lv_area_t area = canvas->canvas->coords;
    lv_draw_buf_clear(canvas->draw_buf, &area);
    lv_obj_invalidate(canvas->canvas);
}

void canvas_set_fill_color(Canvas* canvas, Color color) {
    tovi_check(canvas);
    canvas->fill_color = color;
}

void canvas_set_line_color(Canvas* canvas, Color color) {
    tovi_check(canvas);
    canvas->line_color = color;
}

void canvas_set_line_width(Canvas* canvas, int32_t width) {
    tovi_check(canvas);
    canvas->line_width = width;
}

void canvas_fill(Canvas* canvas) {
    tovi_check(canvas);
    lv_canvas_fill_bg(canvas->canvas, to_lv(canvas->fill_color), canvas->fill_opacity);
}

void canvas_draw_pixel(Canvas* canvas, int32_t x, int32_t y, Color color) {
    tovi_check(canvas);
    if(x < 0 || y < 0 || x >= lv_obj_get_width(canvas->canvas) ||
       y >= lv_obj_get_height(canvas->canvas))
        return;
    lv_draw_buf_t* buf = canvas->draw_buf;
    // The buffer's own bounds are checked as well as the object's size, because the object can be
    // sized differently from the buffer.
    if(x >= static_cast<int32_t>(buf->header.w) || y >= static_cast<int32_t>(buf->header.h)) return;
    // RGB888 is stored blue, green, red in memory. With a stride of 30, pixel (2, 1) starts at
    // byte 36.
    uint8_t* px = buf->data + static_cast<size_t>(y) * buf->header.stride + x * 3;
    px[0] = color.b;
    px[1] = color.g;
    px[2] = color.r;
}

void canvas_draw_line(Canvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    tovi_check(canvas);
    // This is an integer Bresenham walk: err tracks the distance from the ideal line, and each
    // round steps x, y or both. From (0,0) to (3,1) it starts with dx 3, dy 1 and err 2, and draws
    // (0,0), (1,0), (2,1), (3,1).
    const int32_t dx = std::abs(x2 - x1);
    const int32_t dy = std::abs(y2 - y1);
    const int32_t sx = x1 < x2 ? 1 : -1;
    const int32_t sy = y1 < y2 ? 1 : -1;
    int32_t err = dx - dy;
    int32_t x = x1;
    int32_t y = y1;
    for(;;) {
        canvas_draw_pixel(canvas, x, y, canvas->line_color);
        if(x == x2 && y == y2) break;
        const int32_t e2 = 2 * err;
        if(e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if(e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void canvas_draw_rect(
    Canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, bool fill) {
    tovi_check(canvas);
    // Rectangles are queued on the pass's layer, so a pass must be open.
    tovi_check(canvas->draw_nested > 0);
    lv_draw_rect_dsc_t dsc;
    lv_draw_rect_dsc_init(&dsc);
    dsc.radius = 0;
    dsc.border_color = to_lv(canvas->line_color);
    dsc.border_width = canvas->line_width;
    dsc.border_opa = canvas->line_opacity;
    dsc.border_side = LV_BORDER_SIDE_FULL;
    if(fill) {
        dsc.bg_color = to_lv(canvas->fill_color);
        dsc.bg_opa = canvas->fill_opacity;
    } else {
        dsc.bg_opa = LV_OPA_TRANSP;
    }
    // LVGL areas include both corners. For example, x 2, y 3, width 4 and height 5 cover (2,3) to
    // (5,7).
    const lv_area_t area{x, y, x + width - 1, y + height - 1};
    lv_draw_rect(&canvas->layer, &dsc, &area);
}

}  // extern "C"
