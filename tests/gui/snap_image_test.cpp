// The snap image on the real GUI service: a copy of its display's picture,
// blurred by whole 3 x 3 box passes and dimmed towards black, shown over the
// display; the effects need the RGB888 front display.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui_fixture.h"
#include "services/gui/modules/snap_image.h"
#include "test_runtime.h"

namespace {

using test::GuiTest;
using Pixels = std::vector<uint8_t>;

// The size of the front display; its frames hold three bytes per pixel, row by row.
constexpr int kWidth = 72;
constexpr int kHeight = 16;

// One pass as the widget's blur defines it, written out plainly.
Pixels box_pass(const Pixels& in) {
    Pixels out(in.size());
    for(int y = 0; y < kHeight; y++) {
        for(int x = 0; x < kWidth; x++) {
            for(int c = 0; c < 3; c++) {
                // The sum is always divided by 9, even at the borders where fewer neighbours
                // count. A uniform 90 therefore gives 4 * 90 / 9 = 40 at a corner and 6 * 90 / 9 =
                // 60 along an edge.
                unsigned sum = 0;
                for(int dy = -1; dy <= 1; dy++) {
                    for(int dx = -1; dx <= 1; dx++) {
                        const int nx = x + dx, ny = y + dy;
                        if(nx >= 0 && nx < kWidth && ny >= 0 && ny < kHeight)
                            sum += in[(ny * kWidth + nx) * 3 + c];
                    }
                }
                out[(y * kWidth + x) * 3 + c] = static_cast<uint8_t>(sum / 9);
            }
        }
    }
    return out;
}

Pixels darkened(Pixels pixels, uint8_t strength) {
    for(size_t i = 0; i < pixels.size(); i += 3) {
        // Runs LVGL's darkening on each pixel and writes the fields back in the order they were
        // read, so the byte order of the frame is kept.
        const lv_color_t c = lv_color_darken({pixels[i], pixels[i + 1], pixels[i + 2]}, strength);
        pixels[i] = c.blue;
        pixels[i + 1] = c.green;
        pixels[i + 2] = c.red;
    }
    return pixels;
}

class SnapImageTest : public GuiTest {
protected:
    // Paints the front display with a background of `gray` and, when
    // `patterned`, two coloured boxes; returns the frame once drawn.
    Pixels paint_front(uint8_t gray, bool patterned) {
        locked([&] {
            Widget* ground = widget_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
            widget_set_background_color(ground, Color{gray, gray, gray}, 1.0f);
            if(!patterned) return;
            const struct {
                int32_t x, y, w, h;
                Color color;
            } boxes[] = {{3, 2, 10, 5, {250, 20, 0}}, {40, 8, 20, 8, {0, 180, 255}}};
            for(const auto& box : boxes) {
                Widget* widget = widget_alloc(ground);
                widget_set_pos(widget, box.x, box.y);
                widget_set_width(widget, box.w);
                widget_set_height(widget, box.h);
                widget_set_background_color(widget, box.color, 1.0f);
            }
        });
        Pixels frame;
        EXPECT_TRUE(wait_drawn([&](const uint8_t* front, const uint8_t*) {
            // Waits for a frame with the background in its first byte and, when patterned, the
            // first box at pixel (4, 3), which lies inside that box's x 3..12 and y 2..6; a frame
            // drawn before the widgets exist fails both checks.
            if(front[0] != gray || (patterned && front[(3 * kWidth + 4) * 3] != 250)) return false;
            frame.assign(front, front + kWidth * kHeight * 3);
            return true;
        }));
        return frame;
    }

    Pixels capture(uint8_t blur, uint8_t dim) {
        Pixels result;
        locked([&] {
            // The snapshot is set up, captured, copied and freed within one lock, so the next case
            // captures the painted picture again.
            SnapImage* snap = snap_image_alloc(root(GuiLayerIdTop, GuiDisplayIdFront));
            snap_image_set_effect(snap, SnapImageEffectBlur, blur);
            snap_image_set_effect(snap, SnapImageEffectDim, dim);
            snap_image_capture_display(snap);
            result.assign(snap->canvas_buf, snap->canvas_buf + kWidth * kHeight * 3);
            snap_image_free(snap);
        });
        return result;
    }
};

TEST_F(SnapImageTest, BlurRunsOneBoxPassPer127AndDimFollowsIt) {
    const Pixels source = paint_front(30, true);
    const Pixels one = box_pass(source);
    const Pixels two = box_pass(one);
    struct Case {
        uint8_t blur;
        uint8_t dim;
        Pixels expected;
    };
    // The number of passes is blur / 127, so 126 gives none, 200 gives 1 and 254 gives 2. Dim is
    // applied to the blurred result, so 200 with 90 expects one pass and then darkening.
    const std::vector<Case> cases = {
        {0, 0, source},
        {100, 0, source},
        {126, 0, source},
        {127, 0, one},
        {200, 0, one},
        {253, 0, one},
        {254, 0, two},
        {255, 0, two},
        {0, 128, darkened(source, 128)},
        {200, 90, darkened(one, 90)},
        {0, 255, darkened(source, 255)},
    };
    // If one pass changed nothing, the table could not tell zero, one and two passes apart.
    ASSERT_NE(one, source);
    for(const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blur " << int{c.blur} << " dim " << int{c.dim});
        EXPECT_EQ(capture(c.blur, c.dim), c.expected);
    }
}

TEST_F(SnapImageTest, AUniformPictureDarkensOnlyAtItsEdgesAndShowsOverTheDisplay) {
    paint_front(90, false);
    SnapImage* snap = nullptr;
    Pixels shot;
    locked([&] {
        snap = snap_image_alloc(root(GuiLayerIdTop, GuiDisplayIdFront));
        snap_image_set_effect(snap, SnapImageEffectBlur, 200);
        // Blur 200 gives one pass, which turns a uniform 90 into 40 at the corners, 60 along the
        // borders and 90 inside.
        snap_image_capture_display(snap);
        shot.assign(snap->canvas_buf, snap->canvas_buf + kWidth * kHeight * 3);
    });
    // Reads the middle byte of each pixel; on a gray picture all three channels are alike.
    auto at = [&](int x, int y) { return shot[(y * kWidth + x) * 3 + 1]; };
    for(int x : {0, kWidth - 1}) {
        for(int y : {0, kHeight - 1})
            EXPECT_EQ(at(x, y), 40) << x << "," << y;
    }
    EXPECT_EQ(at(30, 0), 60);
    EXPECT_EQ(at(0, 7), 60);
    for(int y = 1; y < kHeight - 1; y++) {
        for(int x = 1; x < kWidth - 1; x++)
            ASSERT_EQ(at(x, y), 90) << x << "," << y;
    }
    // The capture covers the display.
    EXPECT_TRUE(wait_drawn([&](const uint8_t* front, const uint8_t*) {
        // The uncleared snapshot on the top layer is drawn, so the front display comes to show
        // exactly the captured copy.
        return std::memcmp(front, shot.data(), shot.size()) == 0;
    }));
}

TEST_F(SnapImageTest, TheBackDisplayIsCapturedInItsOwnFormat) {
    locked([&] {
        Widget* ground = widget_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        widget_set_background_color(ground, Color{120, 120, 120}, 1.0f);
    });
    std::vector<uint8_t> back_frame;
    ASSERT_TRUE(wait_drawn([&](const uint8_t*, const uint8_t* back) {
        // A first byte of 0 means the gray background has not been drawn yet.
        if(back[0] == 0) return false;
        // The back display is 160 x 80 with one byte per pixel, matching the L8 canvas checked
        // below.
        back_frame.assign(back, back + 160 * 80);
        return true;
    }));
    locked([&] {
        SnapImage* snap = snap_image_alloc(root(GuiLayerIdTop, GuiDisplayIdBack));
        const lv_draw_buf_t* buf = lv_canvas_get_draw_buf(snap->canvas);
        EXPECT_EQ(buf->header.cf, LV_COLOR_FORMAT_L8);
        EXPECT_EQ(buf->header.w, 160u);
        EXPECT_EQ(buf->header.h, 80u);
        snap_image_capture_display(snap);
        // Without effects, the back display is copied byte for byte.
        EXPECT_EQ(std::memcmp(snap->canvas_buf, back_frame.data(), back_frame.size()), 0);
    });
}

using SnapImageDeathTest = SnapImageTest;

TEST_F(SnapImageDeathTest, EffectsOffTheFrontDisplayAndUnknownEffectsStopTheSystem) {
    // Dim is set on a back-display snapshot and the capture then stops the system; the next two
    // blocks pass an effect id out of range and a null snapshot.
    EXPECT_CRASH(locked([&] {
                     SnapImage* snap = snap_image_alloc(root(GuiLayerIdTop, GuiDisplayIdBack));
                     snap_image_set_effect(snap, SnapImageEffectDim, 10);
                     snap_image_capture_display(snap);
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     snap_image_set_effect(snap_image_alloc(root(GuiLayerIdTop, GuiDisplayIdFront)),
                                           SnapImageEffectMax, 10);
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(snap_image_capture_display(nullptr), "tovi_check failed");
}

}  // namespace
