// The overview label: interval texts, the two highlight animations and the
// colours they give, its picture, and the stops on misuse.

#include <gtest/gtest.h>

#include "host_kernel.h"
#include "lvgl_fonts.h"
#include "main/orvo/widgets/overview_label.h"
#include "orvo_widget_fixture.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

// The colour LVGL resolves for the label's main part; the highlight callbacks below change it.
lv_color_t text_color(Label* label) {
    return lv_obj_get_style_text_color(&label->base.obj, LV_PART_MAIN);
}

// Compares channel by channel, since lv_color_t is a plain C struct with no == in C++.
bool same(lv_color_t a, lv_color_t b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST_F(OrvoWidgetTest, OverviewLabelShowsMinutesHoursOrBoth) {
    struct Case {
        uint32_t work, rest;
        const char* work_text;
        const char* rest_text;
    };
    // Under 60 minutes reads as Nm, whole hours as Nh, and anything else as H:MM: 90 gives 1:30,
    // 61 gives 1:01, 600 gives 10h and 0 gives 0m.
    const Case cases[] = {
        {25, 5, "25m", "5m"},    {60, 59, "1h", "59m"}, {90, 0, "1:30", "0m"},
        {120, 61, "2h", "1:01"}, {1, 600, "1m", "10h"},
    };
    // All LVGL calls stay under the GUI lock, and the label is freed in the same locked call.
    locked([&] {
        OverviewLabel* ol = overview_label_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        EXPECT_STREQ(lv_obj_get_class(&ol->base.obj)->name, "widget-overview-label");
        EXPECT_STREQ(lv_label_get_text(ol->columns[0].top_label->label), "WORK");
        EXPECT_STREQ(lv_label_get_text(ol->columns[1].top_label->label), "REST");
        EXPECT_EQ(lv_obj_get_style_text_font(&ol->columns[0].top_label->base.obj, LV_PART_MAIN),
                  &lv_font_tiny_6);
        EXPECT_EQ(lv_obj_get_style_text_font(&ol->columns[1].bottom_label->base.obj, LV_PART_MAIN),
                  &lv_font_ark_numerals_regular_10);
        for(const Case& c : cases) {
            SCOPED_TRACE(c.work_text);
            overview_label_set_intervals(ol, c.work, c.rest);
            EXPECT_STREQ(lv_label_get_text(ol->columns[0].bottom_label->label), c.work_text);
            EXPECT_STREQ(lv_label_get_text(ol->columns[1].bottom_label->label), c.rest_text);
        }
        // Two columns of equal width side by side.
        lv_obj_update_layout(&ol->base.obj);
        // A column is the parent of its top label; the layout update above settles coords and
        // widths before they are read.
        lv_obj_t* work = lv_obj_get_parent(&ol->columns[0].top_label->base.obj);
        lv_obj_t* rest = lv_obj_get_parent(&ol->columns[1].top_label->base.obj);
        EXPECT_EQ(lv_obj_get_width(work), lv_obj_get_width(rest));
        // x2 is the last pixel WORK covers, so REST starts strictly to its right with no overlap.
        EXPECT_GT(rest->coords.x1, work->coords.x2);
        overview_label_free(ol);
    });
}

TEST_F(OrvoWidgetTest, OverviewLabelLightsWorkThenRest) {
    OverviewLabel* ol = nullptr;
    lv_obj_t* columns[2] = {};
    locked([&] {
        ol = overview_label_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        for(int i = 0; i < 2; i++) {
            columns[i] = lv_obj_get_parent(&ol->columns[i].top_label->base.obj);
            lv_anim_t* a = anim_of(columns[i]);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->start_value, 0);
            EXPECT_EQ(a->end_value, 255);
            EXPECT_EQ(a->duration, 250);
            EXPECT_EQ(a->playback_duration, 250u);
            EXPECT_EQ(a->playback_delay, 750u);
            EXPECT_EQ(a->repeat_cnt, 1u);
            // The timeline from creation: WORK rises over 0..250 ms, holds lit until 1000 and
            // falls by 1250; REST waits 1000 ms, rises by 1250, holds until 2000 and falls by
            // 2250, so the two lit holds never overlap.
            EXPECT_EQ(lv_anim_get_delay(a), i == 0 ? 0u : 1000u);
            // Dim until lit.
            EXPECT_TRUE(same(text_color(ol->columns[i].top_label), lv_color_hex(0x3F444D)));
            EXPECT_TRUE(same(text_color(ol->columns[i].bottom_label), lv_color_hex(0x3F444D)));
        }
        // Fully lit: the accent over white.
        anim_of(columns[0])->exec_cb(columns[0], 255);
        anim_of(columns[1])->exec_cb(columns[1], 255);
        EXPECT_TRUE(same(text_color(ol->columns[0].top_label), lv_color_hex(0xFF0000)));
        EXPECT_TRUE(same(text_color(ol->columns[1].top_label), lv_color_hex(0x13F562)));
        EXPECT_TRUE(same(text_color(ol->columns[1].bottom_label), lv_color_white()));
        // Back at 0, both columns are dim again before the wait below.
        anim_of(columns[0])->exec_cb(columns[0], 0);
        anim_of(columns[1])->exec_cb(columns[1], 0);
        overview_label_set_intervals(ol, 25, 5);
    });
    // Early in WORK's hold (the way back not begun, REST's delay not over),
    // WORK is lit and REST still dim.
    host_clock_set_scale(2.0);
    lv_color_t work{}, rest{};
    ASSERT_TRUE(wait_drawn([&](const uint8_t*, const uint8_t*) {
        const lv_anim_t* a = lv_anim_get(columns[0], nullptr);
        // This waits for WORK to be in playback with act_time at most -300. LVGL starts playback
        // with act_time at minus the 750 ms hold, so this falls in the hold's first 450 ms, while
        // REST's 1000 ms delay is still running.
        if(a != nullptr && (!a->playback_now || a->act_time > -300)) return false;
        work = text_color(ol->columns[0].top_label);
        rest = text_color(ol->columns[1].top_label);
        return true;
    }));
    host_clock_set_scale(1.0);
    EXPECT_TRUE(same(work, lv_color_hex(0xFF0000)));
    EXPECT_TRUE(same(rest, lv_color_hex(0x3F444D)));
    // 2250 ms of clock take about 113 ms of real time at the default 20 times speed.
    ASSERT_TRUE(run_animations_out());
    locked([&] {
        for(const OverviewLabelColumn& c : ol->columns) {
            EXPECT_TRUE(same(text_color(c.top_label), lv_color_hex(0x3F444D)));
            EXPECT_TRUE(same(text_color(c.bottom_label), lv_color_hex(0x3F444D)));
        }
    });
}

TEST_F(OrvoWidgetTest, OverviewLabelPicture) {
    OverviewLabel* ol = nullptr;
    lv_anim_exec_xcb_t highlight = nullptr;
    locked([&] {
        ol = overview_label_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        overview_label_set_intervals(ol, 25, 90);
        // The callback pointer is saved here because anim_of finds nothing once the animations
        // have run out.
        highlight = anim_of(lv_obj_get_parent(&ol->columns[0].top_label->base.obj))->exec_cb;
    });
    ASSERT_TRUE(run_animations_out());
    // WORK held lit, REST dim.
    locked([&] { highlight(lv_obj_get_parent(&ol->columns[0].top_label->base.obj), 255); });
    expect_golden_front("overview_label");
}

TEST_F(OrvoWidgetTest, OverviewLabelMisuseStops) {
    // A null widget stops at the tovi_check in each call.
    EXPECT_CRASH(overview_label_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(overview_label_free(nullptr), "tovi_check failed");
    EXPECT_CRASH(overview_label_set_intervals(nullptr, 25, 5), "tovi_check failed");
}

}  // namespace
