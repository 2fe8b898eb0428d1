// The canvas: pixels and lines straight into the buffer, rectangles queued
// in nested drawing passes, clearing and filling, and its picture.

#include <gtest/gtest.h>

#include <vector>

#include "services/gui/modules/canvas.h"
#include "widget_goldens.h"

namespace {

using test::WidgetTest;

// The canvas's pixel (x, y) as 0xRRGGBB.
uint32_t pixel(const Canvas* canvas, int32_t x, int32_t y) {
    // Rows are `stride` bytes apart and pixels 3 bytes each, so on a 6 wide canvas (stride 18)
    // pixel (5, 3) starts at byte 3*18 + 15 = 69. The byte order is blue, green, red: p[0] becomes
    // the low byte of the result. Callers keep (x, y) inside the buffer, because nothing here
    // checks it.
    const lv_draw_buf_t* buf = canvas->draw_buf;
    const uint8_t* p = buf->data + static_cast<size_t>(y) * buf->header.stride + x * 3;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// Pixels that are not black, row by row as (x, y).
std::vector<std::pair<int, int>> lit(const Canvas* canvas) {
    // Rows are the outer loop, so points come out ordered by y, then by x. An empty result means
    // the whole canvas is black.
    std::vector<std::pair<int, int>> points;
    for(int y = 0; y < static_cast<int>(canvas->draw_buf->header.h); y++)
        for(int x = 0; x < static_cast<int>(canvas->draw_buf->header.w); x++)
            if(pixel(canvas, x, y) != 0) points.emplace_back(x, y);
    return points;
}

using Points = std::vector<std::pair<int, int>>;

TEST_F(WidgetTest, CanvasPixelsAndLinesGoStraightIntoTheBuffer) {
    locked([&] {
        // A 6x4 canvas, so valid pixels run from x 0..5 and y 0..3.
        Canvas* canvas = canvas_alloc(root(GuiLayerIdMain, GuiDisplayIdFront), 6, 4);
        EXPECT_EQ(canvas_get_base(canvas), &canvas->base);
        EXPECT_EQ(canvas->draw_buf->header.cf, LV_COLOR_FORMAT_RGB888);
        // 6 pixels times 3 bytes gives 18, so rows carry no padding.
        EXPECT_EQ(canvas->draw_buf->header.stride, 18u);
        EXPECT_EQ(canvas->line_width, 1);
        EXPECT_EQ(canvas->fill_opacity, 255);
        EXPECT_EQ(canvas->line_opacity, 255);
        EXPECT_TRUE(lit(canvas).empty());

        // Each point lies one step past an edge, so all four must be dropped without touching the
        // buffer.
        for(auto [x, y] : {std::pair{-1, 0}, {6, 0}, {0, -1}, {0, 4}})
            canvas_draw_pixel(canvas, x, y, color_hex_to_rgb(0xFFFFFF));
        EXPECT_TRUE(lit(canvas).empty());
        canvas_draw_pixel(canvas, 5, 3, color_hex_to_rgb(0x123456));
        EXPECT_EQ(pixel(canvas, 5, 3), 0x123456u);
        // The second colour overwrites the first rather than mixing with it.
        canvas_draw_pixel(canvas, 5, 3, color_hex_to_rgb(0x010203));  // replaces
        EXPECT_EQ(pixel(canvas, 5, 3), 0x010203u);
        canvas_clear(canvas);
        EXPECT_TRUE(lit(canvas).empty());

        struct Case {
            int x1, y1, x2, y2;
            Points points;
        };
        // Swapped endpoints give the same set, equal endpoints give one pixel, and a line from x 4
        // to 7 on this 6 wide canvas keeps only x 4 and 5.
        const Case cases[] = {
            {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
            {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
            {1, 0, 1, 2, {{1, 0}, {1, 1}, {1, 2}}},
            {2, 2, 2, 2, {{2, 2}}},
            {4, 1, 7, 1, {{4, 1}, {5, 1}}},  // cut at the edge
        };
        // Every expected set is one pixel thick even though the width is 3, so canvas_draw_line
        // does not apply line_width.
        canvas_set_line_width(canvas, 3);  // lines stay one pixel wide
        canvas_set_line_color(canvas, color_hex_to_rgb(0x00FF00));
        for(const Case& c : cases) {
            canvas_clear(canvas);
            canvas_draw_line(canvas, c.x1, c.y1, c.x2, c.y2);
            Points points = lit(canvas);
            // Both lists are put in row-then-column order, so the order in which a case lists its
            // points does not matter.
            std::sort(points.begin(), points.end(), [](auto a, auto b) {
                return a.second != b.second ? a.second < b.second : a.first < b.first;
            });
            Points expected = c.points;
            std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
                return a.second != b.second ? a.second < b.second : a.first < b.first;
            });
            EXPECT_EQ(points, expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
            for(auto [x, y] : points)
                EXPECT_EQ(pixel(canvas, x, y), 0x00FF00u);
        }

        canvas_set_fill_color(canvas, color_hex_to_rgb(0x336699));
        canvas_fill(canvas);
        // Checking the two opposite corners shows that the fill reaches the whole buffer.
        EXPECT_EQ(pixel(canvas, 0, 0), 0x336699u);
        EXPECT_EQ(pixel(canvas, 5, 3), 0x336699u);
        canvas_free(canvas);
    });
}

TEST_F(WidgetTest, RectanglesRenderWhenTheOutermostPassEnds) {
    locked([&] {
        Canvas* canvas = canvas_alloc(root(GuiLayerIdMain, GuiDisplayIdFront), 8, 6);
        canvas_set_line_color(canvas, color_hex_to_rgb(0xFF0000));
        canvas_set_fill_color(canvas, color_hex_to_rgb(0x0000FF));
        canvas_draw_begin(canvas);
        canvas_draw_begin(canvas);
        // Each begin adds one to draw_nested, and queued rectangles are drawn only when it falls
        // back to zero.
        EXPECT_EQ(canvas->draw_nested, 2u);
        // x 1, y 1, 4 wide and 3 high: it covers columns 1..4 and rows 1..3, so with a line width
        // of 1 the inside is columns 2..3 of row 2.
        canvas_draw_rect(canvas, 1, 1, 4, 3, true);
        canvas_draw_end(canvas);
        EXPECT_TRUE(lit(canvas).empty()) << "rendered by an inner end";
        // A rectangle queued after the inner end still belongs to the same outer pass.
        canvas_draw_rect(canvas, 6, 0, 2, 6, false);
        canvas_draw_end(canvas);
        EXPECT_EQ(canvas->draw_nested, 0u);
        // Border all round in the line colour, the inside filled.
        EXPECT_EQ(pixel(canvas, 1, 1), 0xFF0000u);
        EXPECT_EQ(pixel(canvas, 4, 3), 0xFF0000u);
        EXPECT_EQ(pixel(canvas, 2, 2), 0x0000FFu);  // the one row inside the border
        EXPECT_EQ(pixel(canvas, 0, 0), 0u);
        // Column 5 lies just right of the first rectangle's right edge at x 4.
        EXPECT_EQ(pixel(canvas, 5, 1), 0u);
        // The unfilled one has no background: a 2 wide border only.
        EXPECT_EQ(pixel(canvas, 6, 0), 0xFF0000u);
        EXPECT_EQ(pixel(canvas, 7, 5), 0xFF0000u);

        canvas_clear(canvas);
        canvas_set_line_width(canvas, 1);
        canvas_draw_begin(canvas);
        // This rectangle covers the whole 8x6 canvas, so its border lies on the canvas edges and
        // the fill covers everything inside them.
        canvas_draw_rect(canvas, 0, 0, 8, 6, true);
        canvas_draw_end(canvas);
        EXPECT_EQ(pixel(canvas, 0, 0), 0xFF0000u);
        EXPECT_EQ(pixel(canvas, 3, 3), 0x0000FFu);
        EXPECT_EQ(pixel(canvas, 7, 5), 0xFF0000u);

        // A pass without tasks only redraws.
        canvas_draw_begin(canvas);
        canvas_draw_end(canvas);
        // The fill from the earlier pass is still there, so an empty pass does not clear the
        // buffer.
        EXPECT_EQ(pixel(canvas, 3, 3), 0x0000FFu);
        canvas_free(canvas);
    });
}

TEST_F(WidgetTest, CanvasPictures) {
    locked([&] {
        // The same drawing is made on a 40x16 canvas under each display's root.
        for(int d = 0; d < GuiDisplayIdMax; d++) {
            Canvas* canvas =
                canvas_alloc(root(GuiLayerIdMain, static_cast<GuiDisplayId>(d)), 40, 16);
            canvas_set_fill_color(canvas, color_hex_to_rgb(0x202020));
            canvas_fill(canvas);
            canvas_draw_begin(canvas);
            canvas_set_line_color(canvas, color_hex_to_rgb(0xFF8000));
            canvas_set_fill_color(canvas, color_hex_to_rgb(0x0040FF));
            canvas_draw_rect(canvas, 2, 2, 12, 12, true);
            // The width changes between the two queued rectangles. The goldens fix which settings
            // each rectangle is drawn with.
            canvas_set_line_width(canvas, 2);
            canvas_draw_rect(canvas, 16, 2, 10, 12, false);
            canvas_draw_end(canvas);
            canvas_set_line_color(canvas, color_hex_to_rgb(0x00FF00));
            // The line and the pixel go straight into the buffer after the pass has ended. A final
            // empty pass follows them.
            canvas_draw_line(canvas, 28, 15, 39, 0);
            canvas_draw_pixel(canvas, 30, 2, color_hex_to_rgb(0xFFFFFF));
            canvas_draw_begin(canvas);
            canvas_draw_end(canvas);
        }
    });
    expect_goldens("canvas");
}

}  // namespace
