#pragma once

// A free-drawing surface: a widget holding an LVGL canvas over an RGB888
// buffer. Pixels and lines go straight into the buffer; rectangles are
// queued inside a drawing pass (canvas_draw_begin / canvas_draw_end, which
// nest) and rendered when the outermost pass ends.

#include <stddef.h>

#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Canvas {
    Widget base;
    lv_obj_t* canvas;
    lv_draw_buf_t* draw_buf;
    Color fill_color;
    Color line_color;
    int32_t line_width;
    uint8_t fill_opacity;
    uint8_t line_opacity;
    lv_layer_t layer;
    size_t draw_nested;
} Canvas;

// Name "widget-canvas", base the widget class, content x content.
extern const lv_obj_class_t canvas_lvgl_class;

// Neither size may be 0.
Canvas* canvas_alloc(Widget* parent, int32_t width, int32_t height);
// The drawing passes must all have ended.
void canvas_free(Canvas* canvas);
Widget* canvas_get_base(Canvas* canvas);

void canvas_draw_begin(Canvas* canvas);
// Without a pass open the system stops.
void canvas_draw_end(Canvas* canvas);

// Black over the canvas's area of its display.
void canvas_clear(Canvas* canvas);
void canvas_set_fill_color(Canvas* canvas, Color color);
void canvas_set_line_color(Canvas* canvas, Color color);
void canvas_set_line_width(Canvas* canvas, int32_t width);
// The whole buffer in the fill colour at the fill opacity.
void canvas_fill(Canvas* canvas);
// Outside the canvas nothing happens; shown at the next pass end or redraw.
void canvas_draw_pixel(Canvas* canvas, int32_t x, int32_t y, Color color);
// One pixel wide in the line colour, both ends included.
void canvas_draw_line(Canvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Inside a pass: a border in the line colour, filled with the fill colour
// when `fill`.
void canvas_draw_rect(
    Canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, bool fill);

#ifdef __cplusplus
}
#endif
