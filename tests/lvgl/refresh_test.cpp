// Invalidation and refreshing: what is redrawn and flushed, and when.

#include "lvgl_env.h"
#include "lvgl_fonts.h"

namespace lvtest {
namespace {

// A 160 x 80 L8 display with a black screen and a 30 x 10 box at (10, 20), white by default. The
// first full refresh happens in SetUp and its flushes are cleared, so each test starts with
// nothing pending.
class Refresh : public LvglTest {
protected:
    void SetUp() override {
        LvglTest::SetUp();
        display = std::make_unique<Display>(160, 80, LV_COLOR_FORMAT_L8);
        lv_obj_set_style_bg_opa(lv_screen_active(), LV_OPA_COVER, 0);
        lv_obj_set_style_bg_color(lv_screen_active(), lv_color_black(), 0);
        box = lv_obj_create(lv_screen_active());
        lv_obj_remove_style_all(box);
        lv_obj_set_pos(box, 10, 20);
        lv_obj_set_size(box, 30, 10);
        lv_obj_set_style_bg_opa(box, LV_OPA_COVER, 0);
        lv_refr_now(display->disp);
        display->flushed.clear();
    }
    void TearDown() override {
        display.reset();
        LvglTest::TearDown();
    }
    std::vector<lv_area_t> refresh() {
        display->flushed.clear();
        lv_refr_now(display->disp);
        return display->flushed;
    }
    // Assumes one byte per pixel and rows 160 bytes long.
    uint8_t px(int32_t x, int32_t y) const {
        return display->buf[static_cast<size_t>(y * 160 + x)];
    }

    std::unique_ptr<Display> display;
    lv_obj_t* box = nullptr;
};

TEST_F(Refresh, TheFirstRefreshDrawsTheWholeDisplay) {
    Display other(20, 10, LV_COLOR_FORMAT_RGB888);
    lv_refr_now(other.disp);
    // A display's first refresh flushes its whole area as one rectangle.
    EXPECT_EQ(other.flushed, (std::vector<lv_area_t>{{0, 0, 19, 9}}));
}

TEST_F(Refresh, TheBufferMayBeGivenBeforeTheColourFormat) {
    // 200 bytes are enough for 20 x 10 pixels at one byte each, but not at the three bytes of
    // RGB888.
    std::vector<uint8_t> buf(20 * 10);
    lv_display_t* disp = lv_display_create(20, 10);
    lv_display_set_buffers(disp, buf.data(), nullptr, static_cast<uint32_t>(buf.size()),
                           LV_DISPLAY_RENDER_MODE_DIRECT);
    EXPECT_EQ(lv_display_get_buf_active(disp), nullptr);  // too small for the default RGB888
    lv_display_set_color_format(disp, LV_COLOR_FORMAT_L8);
    ASSERT_NE(lv_display_get_buf_active(disp), nullptr);
    EXPECT_EQ(lv_display_get_buf_active(disp)->data, buf.data());
    lv_obj_set_style_bg_opa(lv_display_get_screen_active(disp), LV_OPA_COVER, 0);
    lv_refr_now(disp);
    // Index 199 is the last pixel of the frame.
    EXPECT_EQ(buf[199], 255);  // LVGL's default background: white
    lv_display_delete(disp);
}

TEST_F(Refresh, NothingChangedMeansNoFlush) {
    EXPECT_TRUE(refresh().empty());
}

TEST_F(Refresh, AStyleChangeRedrawsOnlyTheObject) {
    lv_obj_set_style_bg_color(box, lv_color_hex(0x808080), 0);
    // Only the box's own area, (10, 20) to (39, 29), is flushed; the black pixel just left of it
    // is untouched.
    EXPECT_EQ(refresh(), (std::vector<lv_area_t>{{10, 20, 39, 29}}));
    EXPECT_EQ(px(10, 20), lv_color_luminance(lv_color_hex(0x808080)));
    EXPECT_EQ(px(9, 20), 0);
}

TEST_F(Refresh, MovingRedrawsTheOldAndTheNewPlaceJoinedWhenTheyOverlap) {
    lv_obj_set_x(box, 15);
    // The old span 10 to 39 and the new span 15 to 44 overlap, so they are flushed as one area
    // from 10 to 44.
    EXPECT_EQ(refresh(), (std::vector<lv_area_t>{{10, 20, 44, 29}}));
    EXPECT_EQ(px(12, 25), 0);
    EXPECT_EQ(px(44, 25), 255);
    lv_obj_set_pos(box, 100, 60);
    auto areas = refresh();
    ASSERT_EQ(areas.size(), 2u);  // far apart: joining would redraw more
    EXPECT_EQ(areas[0], (lv_area_t{15, 20, 44, 29}));
    EXPECT_EQ(areas[1], (lv_area_t{100, 60, 129, 69}));
}

TEST_F(Refresh, HiddenObjectsChangeNothingOnScreenAndAreasAreClippedToTheDisplay) {
    lv_obj_add_flag(box, LV_OBJ_FLAG_HIDDEN);
    EXPECT_EQ(refresh(), (std::vector<lv_area_t>{{10, 20, 39, 29}}));
    lv_obj_set_style_bg_color(box, lv_color_hex(0x404040), 0);
    EXPECT_TRUE(refresh().empty());
    lv_obj_remove_flag(box, LV_OBJ_FLAG_HIDDEN);
    lv_obj_set_pos(box, 150, -5);
    // The first area is where the box was when it was shown again. The second is its new place, x
    // 150 to 179 and y -5 to 4, clipped to 159 and to 0.
    EXPECT_EQ(refresh(), (std::vector<lv_area_t>{{10, 20, 39, 29}, {150, 0, 159, 4}}));
}

TEST_F(Refresh, AChildIsInvalidatedOnlyWithinItsParent) {
    lv_obj_t* child = lv_obj_create(box);
    lv_obj_remove_style_all(child);
    lv_obj_set_size(child, 50, 50);
    // Settles the child's creation so the next refresh sees only the style change.
    refresh();
    lv_obj_set_style_bg_opa(child, LV_OPA_COVER, 0);
    // The 50 x 50 child overflows the box, but its area is clipped to the box's.
    EXPECT_EQ(refresh(), (std::vector<lv_area_t>{{10, 20, 39, 29}}));
}

TEST_F(Refresh, ALabelTextChangeRedrawsTheLabel) {
    lv_obj_t* label = lv_label_create(lv_screen_active());
    lv_obj_set_style_text_font(label, &lv_font_cubic_12, 0);
    lv_obj_set_style_text_color(label, lv_color_white(), 0);
    lv_obj_set_pos(label, 60, 2);
    lv_label_set_text(label, "ab");
    refresh();
    // "abcd" spans 4 * 6 = 24 pixels from x 60 and 13 from y 2. A quarter of 13, 3, is added on
    // each side, and the top at -1 is clipped to 0.
    lv_label_set_text(label, "abcd");
    // with a quarter of the line height around it for letters that reach out
    EXPECT_EQ(refresh(), (std::vector<lv_area_t>{{57, 0, 86, 17}}));
}

struct RefreshCount {
    int start = 0;
    int ready = 0;
};

// REFR_START counts as a start, and every other display event counts as ready.
void count_refreshes(lv_display_t* disp, RefreshCount* count) {
    lv_display_add_event_cb(
        disp,
        [](lv_event_t* e) {
            auto* c = static_cast<RefreshCount*>(lv_event_get_user_data(e));
            (lv_event_get_code(e) == LV_EVENT_REFR_START ? c->start : c->ready)++;
        },
        LV_EVENT_ALL, count);
}

// An idle display used to send REFR_START and REFR_READY every period.
TEST_F(Refresh, AnIdleDisplayRestsAndAChangeBringsOneRefresh) {
    RefreshCount count;
    count_refreshes(display->disp, &count);
    // Ten ticks with nothing invalid send no refresh events.
    run_for(80);
    EXPECT_EQ(count.start, 0);
    EXPECT_EQ(count.ready, 0);
    // The handler reports no timer waiting, so the idle display's refresh timer is not due.
    EXPECT_EQ(lv_timer_handler(), static_cast<uint32_t>(LV_NO_TIMER_READY));
    struct Case {
        const char* what;
        void (*act)(lv_obj_t* box);
        size_t flushes;
    };
    const Case cases[] = {
        {"recoloured", [](lv_obj_t* b) { lv_obj_set_style_bg_color(b, lv_color_white(), 0); }, 1},
        {"invalidated", [](lv_obj_t* b) { lv_obj_invalidate(b); }, 1},
        // A new size needs a layout first, which invalidates.
        {"resized", [](lv_obj_t* b) { lv_obj_set_width(b, 20); }, 1},
        // Nothing to draw, but the layout runs.
        {"hidden object resized",
         [](lv_obj_t* b) {
             lv_obj_add_flag(b, LV_OBJ_FLAG_HIDDEN);
             lv_refr_now(lv_obj_get_display(b));
             lv_obj_set_width(b, 25);
         },
         0},
    };
    // The count is reset after act, so the lv_refr_now in the hidden case flushes the hide
    // beforehand. The run then sees only the layout's refresh, with no flush.
    for(const Case& c : cases) {
        c.act(box);
        count = {};
        display->flushed.clear();
        run_for(80);
        EXPECT_EQ(count.start, 1) << c.what;
        EXPECT_EQ(count.ready, 1) << c.what;
        EXPECT_EQ(display->flushed.size(), c.flushes) << c.what;
    }
    // The width set while the box was hidden has been applied.
    EXPECT_EQ(lv_obj_get_width(box), 25);
}

// An area invalidated again while it waits to be drawn does not wake the
// display once more, so a widget that invalidates itself on REFR_START
// settles after the refresh its change asked for.
TEST_F(Refresh, AnAreaInvalidatedAtRefreshStartIsDrawnInThatRefresh) {
    // The event callback is a lambda without captures, so it reaches the box through a static.
    static lv_obj_t* target;
    target = box;
    lv_display_add_event_cb(
        display->disp, [](lv_event_t*) { lv_obj_invalidate(target); }, LV_EVENT_REFR_START,
        nullptr);
    RefreshCount count;
    count_refreshes(display->disp, &count);
    struct Case {
        const char* what;
        void (*act)(lv_obj_t* box);
        std::vector<lv_area_t> flushed;
    };
    const Case cases[] = {
        {"screen", [](lv_obj_t*) { lv_obj_invalidate(lv_screen_active()); }, {{0, 0, 159, 79}}},
        {"the widget itself",
         [](lv_obj_t* b) { lv_obj_set_style_bg_color(b, lv_color_white(), 0); },
         {{10, 20, 39, 29}}},
    };
    for(const Case& c : cases) {
        c.act(box);
        count = {};
        display->flushed.clear();
        run_for(80);
        // One REFR_READY in ten ticks shows that the box invalidated at REFR_START is drawn in the
        // same refresh and does not schedule another one.
        EXPECT_EQ(count.ready, 1) << c.what;
        EXPECT_EQ(display->flushed, c.flushed) << c.what;
    }
}

TEST_F(Refresh, AFlushThatIsNotFinishedKeepsTheAreasForLater) {
    // This flush callback never reports the flush finished.
    lv_display_set_flush_cb(display->disp, [](lv_display_t* d, const lv_area_t* a, uint8_t*) {
        static_cast<Display*>(lv_display_get_user_data(d))->flushed.push_back(*a);
    });
    lv_obj_set_style_bg_color(box, lv_color_hex(0x404040), 0);
    EXPECT_EQ(refresh().size(), 1u);
    // While the first flush is unfinished, the next refresh flushes nothing; after flush_ready,
    // the old span 10 to 39 and the new 0 to 29 overlap and go out as one area.
    lv_obj_set_x(box, 0);
    EXPECT_TRUE(refresh().empty());
    lv_display_flush_ready(display->disp);
    EXPECT_EQ(refresh().size(), 1u);
}

TEST_F(Refresh, DrawingAcrossEveryEdgeStaysInsideTheFrame) {
    // Sanitizer builds catch any write outside the buffer; the visible parts
    // must still be drawn.
    struct Place {
        int32_t x;
        int32_t y;
    };
    // Each 11 x 11 rectangle and label hangs 6 pixels off a corner, so only 5 x 5 of each
    // rectangle is on screen.
    for(Place p : {Place{-6, -6}, Place{155, -6}, Place{-6, 75}, Place{155, 75}}) {
        lv_obj_t* r = lv_obj_create(lv_screen_active());
        lv_obj_remove_style_all(r);
        lv_obj_set_pos(r, p.x, p.y);
        lv_obj_set_size(r, 11, 11);
        lv_obj_set_style_radius(r, 3, 0);
        lv_obj_set_style_bg_opa(r, LV_OPA_COVER, 0);
        lv_obj_set_style_bg_color(r, lv_color_white(), 0);
        lv_obj_t* label = lv_label_create(lv_screen_active());
        lv_obj_set_style_text_font(label, &lv_font_ark_regular_20, 0);
        lv_obj_set_style_text_color(label, lv_color_white(), 0);
        lv_label_set_text(label, "Wg");
        lv_obj_set_pos(label, p.x, p.y);
    }
    refresh();
    EXPECT_EQ(px(0, 0), 255);
    EXPECT_EQ(px(159, 79), 255);
    EXPECT_EQ(px(2, 2), 255);
    // At (4, 4) the top-left rectangle ends, in its rounded corner, so the pixel stays black,
    // while (2, 2) lies inside.
    EXPECT_EQ(px(4, 4), 0);  // the rounded corner
    EXPECT_EQ(px(4, 40), 0);
}

}  // namespace
}  // namespace lvtest
