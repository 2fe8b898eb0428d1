// The timer label: its texts and fonts across the hour and ten-hour marks,
// the blink at 0, its pictures, and the stops on misuse.

#include <gtest/gtest.h>

#include <string>

#include "lvgl_fonts.h"
#include "main/orvo/widgets/timer_label.h"
#include "orvo_widget_fixture.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

const char* text_of(Label* label) {
    return lv_label_get_text(label->label);
}

// This reads the resolved main-part font, so it reflects whatever the timer label set on the
// label.
const lv_font_t* font_of(Label* label) {
    return lv_obj_get_style_text_font(&label->base.obj, LV_PART_MAIN);
}

TEST_F(OrvoWidgetTest, TimerLabelShowsMinutesOrHoursWithSeconds) {
    struct Case {
        uint32_t time_s;
        const char* main;
        const char* seconds;  // null while hidden
        const lv_font_t* font;
    };
    // Times are in seconds. Under 3600 the main text is minutes:seconds and the seconds field is
    // hidden. From an hour up it is hours:minutes with seconds shown apart: 5025 = 1 h 23 min 45 s
    // gives "1:23" and "45". At 36000 the five characters switch to the condensed font.
    const Case cases[] = {
        {1500, "25:00", nullptr, &lv_font_ark_numerals_regular_10},
        {1499, "24:59", nullptr, &lv_font_ark_numerals_regular_10},
        {59, "00:59", nullptr, &lv_font_ark_numerals_regular_10},
        {3599, "59:59", nullptr, &lv_font_ark_numerals_regular_10},
        {3600, "1:00", "00", &lv_font_ark_numerals_regular_10},
        {5025, "1:23", "45", &lv_font_ark_numerals_regular_10},
        {35999, "9:59", "59", &lv_font_ark_numerals_regular_10},
        {36000, "10:00", "00", &lv_font_ark_numerals_condensed_10},
        {1500, "25:00", nullptr, &lv_font_ark_numerals_regular_10},  // back below the hour
    };
    locked([&] {
        TimerLabel* tl = timer_label_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        EXPECT_EQ(timer_label_get_base(tl), &tl->base);
        EXPECT_STREQ(lv_obj_get_class(&tl->base.obj)->name, "widget-timer-label");
        // The caption under the time is fixed at allocation.
        EXPECT_STREQ(text_of(tl->bottom_label), "LEFT");
        EXPECT_EQ(font_of(tl->seconds_label), &lv_font_ark_numerals_small_10);
        for(const Case& c : cases) {
            SCOPED_TRACE(c.time_s);
            timer_label_set_time(tl, c.time_s);
            EXPECT_STREQ(text_of(tl->main_label), c.main);
            EXPECT_EQ(font_of(tl->main_label), c.font);
            // The seconds field is visible exactly when an hour or more remains.
            EXPECT_EQ(widget_is_visible(&tl->seconds_label->base), c.seconds != nullptr);
            if(c.seconds) {
                EXPECT_STREQ(text_of(tl->seconds_label), c.seconds);
            }
            // Only a zero time starts an animation, so every case here leaves the widget still.
            EXPECT_EQ(anim_of(&tl->base.obj), nullptr);
        }
        // The seconds field sits one pixel right of the time, bottoms aligned.
        timer_label_set_time(tl, 5025);
        lv_obj_update_layout(&tl->base.obj);
        // LVGL coordinates are inclusive, so an x1 two past the time's x2 leaves one empty column
        // between the two labels.
        EXPECT_EQ(tl->seconds_label->base.obj.coords.x1, tl->main_label->base.obj.coords.x2 + 2);
        EXPECT_EQ(tl->seconds_label->base.obj.coords.y2, tl->main_label->base.obj.coords.y2);
        timer_label_free(tl);
    });
}

TEST_F(OrvoWidgetTest, TimerLabelBlinksThreeTimesAtZero) {
    TimerLabel* tl = nullptr;
    locked([&] {
        tl = timer_label_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        timer_label_set_time(tl, 0);
        EXPECT_STREQ(text_of(tl->main_label), "00:00");
        // At zero the whole widget's opacity is animated from full to none and back, after a 500
        // ms delay, three times.
        lv_anim_t* blink = anim_of(&tl->base.obj);
        ASSERT_NE(blink, nullptr);
        EXPECT_EQ(blink->start_value, 255);
        EXPECT_EQ(blink->end_value, 0);
        EXPECT_EQ(blink->duration, 166);
        EXPECT_EQ(blink->playback_duration, 166u);
        EXPECT_EQ(lv_anim_get_delay(blink), 500u);
        EXPECT_EQ(blink->repeat_cnt, 3u);
        // Time put back: no blink, fully shown.
        timer_label_set_time(tl, 10);
        EXPECT_EQ(anim_of(&tl->base.obj), nullptr);
        // A non-zero time removes the blink and restores full opacity, so a blink cut off midway
        // never leaves the label faded.
        EXPECT_EQ(lv_obj_get_style_opa(&tl->base.obj, LV_PART_MAIN), LV_OPA_COVER);
        // Zero again restarts the blink, which is then run to its end.
        timer_label_set_time(tl, 0);
    });
    // Three blinks of 332 ms after 500 ms: about 1.5 s, shown again at the end.
    ASSERT_TRUE(run_animations_out());
    locked([&] {
        // Playback ends on the start value 255, so the label finishes fully shown.
        EXPECT_EQ(lv_obj_get_style_opa(&tl->base.obj, LV_PART_MAIN), LV_OPA_COVER);
        timer_label_free(tl);
    });
}

TEST_F(OrvoWidgetTest, TimerLabelPictures) {
    TimerLabel* tl = nullptr;
    locked([&] {
        tl = timer_label_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        widget_set_align(&tl->base, AlignCenter);
        timer_label_set_time(tl, 1500);
    });
    expect_golden_front("timer_label_minutes");
    // The second picture reuses the same widget, so it also checks the switch from the minute
    // layout to the hour layout.
    locked([&] { timer_label_set_time(tl, 5025); });
    expect_golden_front("timer_label_hours");
}

TEST_F(OrvoWidgetTest, TimerLabelMisuseStops) {
    // Each of these entry points, freeing included, rejects a null label.
    EXPECT_CRASH(timer_label_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(timer_label_set_time(nullptr, 1), "tovi_check failed");
    EXPECT_CRASH(timer_label_get_base(nullptr), "tovi_check failed");
    EXPECT_CRASH(timer_label_free(nullptr), "tovi_check failed");
}

}  // namespace
