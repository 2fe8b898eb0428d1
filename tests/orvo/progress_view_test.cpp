// The progress view: its text, the grow animation per step with the
// segment widths it leaves, the next segment's blink while cycles remain,
// its pictures, and the stops on misuse.

#include <gtest/gtest.h>

#include "main/orvo/widgets/progress_view.h"
#include "orvo_widget_fixture.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

// Packs the channels as 0xRRGGBB so they can be compared with hex literals.
uint32_t rgb(lv_color_t c) {
    return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
}

uint32_t next_color(ProgressView* pv) {
    return rgb(lv_obj_get_style_bg_color(&pv->next_bar->obj, LV_PART_MAIN));
}

// The layout update makes the width current after the grow's callback has changed it.
int32_t width_of(Widget* w) {
    lv_obj_update_layout(&w->obj);
    return widget_get_width(w);
}

TEST_F(OrvoWidgetTest, ProgressViewGrowsTheDonePartBySegments) {
    // The bar row is 68 pixels wide (72 less the paddings).
    struct Case {
        uint32_t done, total;
        const char* text;
        int32_t from, to;
        int16_t bezier_y2;
        int32_t done_width, next_width;  // when the grow has ended
        bool blinks;
    };
    // The cases run in order on one view. The done bar ends one pixel short of the grow's end
    // value (22 gives 21). The curve's y2 is 1822 (about 1.78 on LVGL's 1024 scale) where a next
    // segment blinks, and 1433 (about 1.40) where none does.
    const Case cases[] = {
        {1, 3, "1/3", 0, 22, 1822, 21, 23, true},   {2, 3, "2/3", 23, 45, 1822, 44, 23, true},
        {3, 3, "3/3", 46, 68, 1433, 67, 23, false},  // the next segment is left as it was
        {0, 4, "0/4", -17, 0, 1822, 0, 18, true},   {0, 0, "0/0", 0, 0, 1433, 0, 1, false},
    };
    locked([&] {
        ProgressView* pv = progress_view_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        EXPECT_STREQ(lv_obj_get_class(&pv->base.obj)->name, "widget-progress-view");
        for(const Case& c : cases) {
            SCOPED_TRACE(c.text);
            progress_view_set_progress(pv, c.done, c.total);
            EXPECT_STREQ(lv_label_get_text(pv->progress_label->label), c.text);
            lv_anim_t* grow = anim_of(&pv->base.obj);
            ASSERT_NE(grow, nullptr);
            EXPECT_EQ(grow->start_value, c.from);
            EXPECT_EQ(grow->end_value, c.to);
            EXPECT_EQ(grow->duration, 500);
            // Each step waits 500 ms and then grows for 500 ms.
            EXPECT_EQ(lv_anim_get_delay(grow), 500u);
            EXPECT_EQ(grow->path_cb, &lv_anim_path_custom_bezier3);
            EXPECT_EQ(grow->bezier3.x1, 378);
            EXPECT_EQ(grow->bezier3.y1, 0);
            EXPECT_EQ(grow->bezier3.x2, 307);
            EXPECT_EQ(grow->bezier3.y2, c.bezier_y2);
            // The grow's last step.
            grow->custom_exec_cb(grow, c.to);
            EXPECT_EQ(width_of(pv->done_bar), c.done_width);
            EXPECT_EQ(width_of(pv->next_bar), c.next_width);

            // The blink sits on the next segment's object, while the grow sits on the view itself.
            lv_anim_t* blink = anim_of(&pv->next_bar->obj);
            // Only steps that leave a segment still to do start the blink: 3/3 and 0/0 do not.
            EXPECT_EQ(blink != nullptr, c.blinks);
            if(blink == nullptr) {
                // Without a blink, the next segment keeps its own grey.
                EXPECT_EQ(next_color(pv), 0x6F6F6Fu);
                continue;
            }
            EXPECT_EQ(blink->start_value, 0);
            EXPECT_EQ(blink->end_value, 255);
            EXPECT_EQ(blink->duration, 1000);
            EXPECT_EQ(blink->playback_duration, 1000u);
            EXPECT_EQ(lv_anim_get_delay(blink), 700u);
            EXPECT_EQ(blink->repeat_cnt, LV_ANIM_REPEAT_INFINITE);
            EXPECT_EQ(blink->path_cb, &lv_anim_path_ease_in_out);
            // Between the filler's grey and the next segment's.
            blink->exec_cb(blink->var, 0);
            EXPECT_EQ(next_color(pv), 0x333333u);
            blink->exec_cb(blink->var, 255);
            EXPECT_EQ(next_color(pv), 0x6F6F6Fu);
        }
        progress_view_free(pv);
    });
}

// A fresh view set to 3/3 grows from 46 to 68: during the 500 ms delay the done bar is 45 wide,
// and at the end it is 67, one less than the value each time.
TEST_F(OrvoWidgetTest, ProgressViewGrowRunsToItsEnd) {
    ProgressView* pv = nullptr;
    locked([&] {
        pv = progress_view_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        progress_view_set_progress(pv, 3, 3);
        // Held at the start through the delay.
        EXPECT_EQ(width_of(pv->done_bar), 45);
    });
    // 1000 ms of clock take about 200 ms of real time at 5 times speed.
    ASSERT_TRUE(run_animations_out(5.0));
    locked([&] { EXPECT_EQ(width_of(pv->done_bar), 67); });
}

TEST_F(OrvoWidgetTest, ProgressViewPictures) {
    ProgressView* pv = nullptr;
    locked([&] {
        pv = progress_view_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        progress_view_set_progress(pv, 3, 3);
    });
    ASSERT_TRUE(run_animations_out(5.0));
    // 3/3 has no blink, so once the grow ends nothing moves.
    expect_golden_front("progress_view_3_of_3");
    locked([&] {
        progress_view_set_progress(pv, 1, 3);
        // The grow at its end, the blink at its brightest, both held.
        lv_anim_t* grow = anim_of(&pv->base.obj);
        // Both animations are set to their final state by hand and deleted, so the picture does
        // not change while it is drawn.
        grow->custom_exec_cb(grow, grow->end_value);
        lv_anim_delete(&pv->base.obj, nullptr);
        lv_anim_t* blink = anim_of(&pv->next_bar->obj);
        blink->exec_cb(blink->var, 255);
        lv_anim_delete(&pv->next_bar->obj, nullptr);
    });
    expect_golden_front("progress_view_1_of_3");
}

// Each null view stops at tovi_check.
TEST_F(OrvoWidgetTest, ProgressViewMisuseStops) {
    EXPECT_CRASH(progress_view_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(progress_view_free(nullptr), "tovi_check failed");
    EXPECT_CRASH(progress_view_set_progress(nullptr, 1, 3), "tovi_check failed");
    // Done beyond total, 4 of 3, is stopped as well as null.
    EXPECT_CRASH(locked([&] {
                     progress_view_set_progress(
                         progress_view_alloc(root(GuiLayerIdMain, GuiDisplayIdFront)), 4, 3);
                 }),
                 "tovi_check failed");
}

}  // namespace
