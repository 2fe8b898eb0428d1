// The progress bar: its place and trough, the fill slid in by the value,
// the shimmer replayed on every value, its picture, and the stops on misuse.

#include <gtest/gtest.h>

#include "main/orvo/orvo_presets.h"
#include "main/orvo/widgets/progress_bar.h"
#include "orvo_widget_fixture.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

int32_t bar_x(ProgressBar* pb) {
    return lv_obj_get_style_x(&pb->bar->base.obj, LV_PART_MAIN);
}

TEST_F(OrvoWidgetTest, ProgressBarSitsAtTheBottomWithItsTroughAndAnEmptyFill) {
    locked([&] {
        ProgressBar* pb = progress_bar_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        Widget* base = progress_bar_get_base(pb);
        EXPECT_EQ(base, &pb->base);
        EXPECT_STREQ(lv_obj_get_class(&base->obj)->name, "widget-progress-bar");
        lv_obj_update_layout(&base->obj);
        EXPECT_EQ(widget_get_width(base), 70);
        EXPECT_EQ(widget_get_height(base), 1);
        EXPECT_EQ(lv_obj_get_x(&base->obj), 1);
        EXPECT_EQ(lv_obj_get_y(&base->obj), 15);

        progress_bar_set_preset(pb, &orvo_progress_bar[1]);
        EXPECT_EQ(lv_obj_get_style_bg_opa(&base->obj, LV_PART_MAIN), LV_OPA_COVER);
        const lv_color_t trough = lv_obj_get_style_bg_color(&base->obj, LV_PART_MAIN);
        EXPECT_EQ(trough.red, 0);
        EXPECT_EQ(trough.green, 59);
        EXPECT_EQ(trough.blue, 40);
        EXPECT_TRUE(pb->bar->is_loaded);
        EXPECT_TRUE(lv_timer_get_paused(pb->bar->timer));
        // The 71-pixel fill waits left of the trough but for one column.
        EXPECT_EQ(bar_x(pb), -70);
        progress_bar_free(pb);
    });
}

TEST_F(OrvoWidgetTest, ProgressBarSlidesTheFillInByTheValue) {
    struct Case {
        float value;
        int32_t x;
    };
    // offset = 70 - round(value x 70), halves away from zero.
    const Case cases[] = {
        {0.5f, -35}, {0.0f, -70}, {1.0f, 0}, {0.25f, -52}, {0.01f, -69}, {0.99f, -1},
    };
    locked([&] {
        ProgressBar* pb = progress_bar_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        progress_bar_set_preset(pb, &orvo_progress_bar[0]);
        for(const Case& c : cases) {
            SCOPED_TRACE(c.value);
            progress_bar_set_value(pb, c.value);
            EXPECT_EQ(bar_x(pb), c.x);
            EXPECT_EQ(pb->prev_offset, -c.x);
            // The shimmer plays once from its first frame.
            EXPECT_EQ(pb->bar->current_range.begin_idx, 0u);
            EXPECT_EQ(pb->bar->current_range.end_idx, 59u);
            EXPECT_FALSE(pb->bar->current_range.loop);
            EXPECT_EQ(pb->bar->current_idx, 1u);  // frame 0 shown
            EXPECT_FALSE(lv_timer_get_paused(pb->bar->timer));
        }
        // The same value again leaves the fill where it is (moved by hand
        // here to tell) but replays the shimmer.
        progress_bar_set_value(pb, 0.5f);
        lv_obj_set_x(&pb->bar->base.obj, 7);
        anim_image_set_range(pb->bar, 30, 30, false, false);
        progress_bar_set_value(pb, 0.5f);
        EXPECT_EQ(bar_x(pb), 7);
        EXPECT_EQ(pb->bar->current_range.begin_idx, 0u);
        EXPECT_EQ(pb->bar->current_idx, 1u);
        progress_bar_free(pb);
    });
}

TEST_F(OrvoWidgetTest, ProgressBarPicture) {
    locked([&] {
        ProgressBar* pb = progress_bar_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        progress_bar_set_preset(pb, &orvo_progress_bar[0]);
        progress_bar_set_value(pb, 0.5f);
        // A still frame of the shimmer.
        anim_image_set_range(pb->bar, 59, 59, false, false);
    });
    expect_golden_front("progress_bar_half");
}

TEST_F(OrvoWidgetTest, ProgressBarMisuseStops) {
    EXPECT_CRASH(progress_bar_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(progress_bar_free(nullptr), "tovi_check failed");
    EXPECT_CRASH(progress_bar_get_base(nullptr), "tovi_check failed");
    EXPECT_CRASH(progress_bar_set_value(nullptr, 0.5f), "tovi_check failed");
    EXPECT_CRASH(progress_bar_set_preset(nullptr, &orvo_progress_bar[0]), "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     progress_bar_set_preset(
                         progress_bar_alloc(root(GuiLayerIdMain, GuiDisplayIdFront)), nullptr);
                 }),
                 "tovi_check failed");
}

}  // namespace
