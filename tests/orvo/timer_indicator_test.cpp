// The timer indicator: the label per state, the narrowing transition from
// the open-ended label to the countdown one, its picture, and the stops on
// misuse.

#include <gtest/gtest.h>

#include "main/orvo/orvo_presets.h"
#include "main/orvo/widgets/timer_indicator.h"
#include "orvo_widget_fixture.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

// The width of the frames the indicator plays: 70 for the big labels and
// the transition, 40 for the countdown labels.
int32_t frame_width(TimerIndicator* indicator) {
    // LVGL computes layout lazily, so sizes are brought up to date before reading them. The canvas
    // width is the width of the frames being played, which can differ from the widget's own width
    // while a transition resizes the widget.
    lv_obj_update_layout(&indicator->base.base.obj);
    return lv_obj_get_width(indicator->base.canvas);
}

// This is the width of the widget itself, not of its canvas; during the narrowing transition the
// two differ.
int32_t width(TimerIndicator* indicator) {
    lv_obj_update_layout(&indicator->base.base.obj);
    return widget_get_width(&indicator->base.base);
}

TEST_F(OrvoWidgetTest, TimerIndicatorPlaysTheLabelOfEachState) {
    locked([&] {
        TimerIndicator* indicator = timer_indicator_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        EXPECT_STREQ(lv_obj_get_class(&indicator->base.base.obj)->name, "widget-timer-indicator");
        EXPECT_EQ(timer_indicator_get_anim_image(indicator), &indicator->base);
        // TimerIndicatorStateMax serves as the value before any state has been set.
        EXPECT_EQ(indicator->state, TimerIndicatorStateMax);
        // Sources must be given before the first state change: setting a state without them stops
        // the program, as the misuse test shows.
        timer_indicator_set_anim_sources(indicator, &orvo_indicator_anim_sources);
        // Each step pairs a state with the width that both the frames and the widget must reach.
        // The list never puts Work straight after WorkBig, so every step takes the direct path.
        struct Step {
            TimerIndicatorState state;
            int32_t width;
        };
        // Every change but WorkBig to Work loads the state's label, looping.
        for(const Step& step : {Step{TimerIndicatorStateRestBig, 70},
                                {TimerIndicatorStateRest, 40},
                                {TimerIndicatorStateWork, 40},
                                {TimerIndicatorStateWorkBig, 70},
                                {TimerIndicatorStateRestBig, 70},
                                {TimerIndicatorStateWork, 40}}) {
            SCOPED_TRACE(step.state);
            timer_indicator_set_state(indicator, step.state);
            EXPECT_EQ(indicator->state, step.state);
            EXPECT_TRUE(indicator->base.is_loaded);
            EXPECT_TRUE(indicator->base.current_range.loop);
            EXPECT_EQ(frame_width(indicator), step.width);
            EXPECT_EQ(width(indicator), step.width);
            // No size animation runs for these changes, so the widget takes its new width at once.
            EXPECT_EQ(anim_of(&indicator->base.base.obj), nullptr);
        }
        timer_indicator_free(indicator);
    });
}

TEST_F(OrvoWidgetTest, TimerIndicatorNarrowsFromTheOpenEndedToTheCountdownLabel) {
    TimerIndicator* indicator = nullptr;
    locked([&] {
        indicator = timer_indicator_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        timer_indicator_set_anim_sources(indicator, &orvo_indicator_anim_sources);
        // Starting from the open-ended label makes the next change take the one transition path.
        timer_indicator_set_state(indicator, TimerIndicatorStateWorkBig);
        EXPECT_EQ(width(indicator), 70);
        timer_indicator_set_state(indicator, TimerIndicatorStateWork);
        EXPECT_EQ(indicator->state, TimerIndicatorStateWork);
        // The transition plays once in a widget going from 70 to 40 wide.
        EXPECT_FALSE(indicator->base.current_range.loop);
        // The canvas still shows the 70-wide transition frames while the widget's own width is
        // animated down.
        EXPECT_EQ(frame_width(indicator), 70);
        const lv_anim_t* a = anim_of(&indicator->base.base.obj);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->start_value, 70);
        EXPECT_EQ(a->end_value, 40);
        EXPECT_EQ(a->duration, 666);
        EXPECT_EQ(a->path_cb, &lv_anim_path_custom_bezier3);
        // The bezier points use LVGL's 0..1024 fixed-point scale: 307 is about 0.3 on both time
        // controls, while the value runs from 0 to 1024.
        EXPECT_EQ(a->bezier3.x1, 307);
        EXPECT_EQ(a->bezier3.y1, 0);
        EXPECT_EQ(a->bezier3.x2, 307);
        EXPECT_EQ(a->bezier3.y2, 1024);
        EXPECT_EQ(width(indicator), 70);
        // The duration comes from the shared transition preset, so the animation and the table
        // must agree.
        EXPECT_EQ(
            timer_indicator_transition_presets[TimerIndicatorTransitionOffToSimple].duration_ms,
            666u);
    });
    // This drives every pending animation to its end before the settled state is checked.
    ASSERT_TRUE(run_animations_out(5.0));
    locked([&] {
        // The countdown label loops in a content-sized widget.
        EXPECT_TRUE(indicator->base.current_range.loop);
        EXPECT_EQ(frame_width(indicator), 40);
        // Once settled, the fixed width used for the transition gives way to content sizing, so
        // later labels size the widget themselves.
        EXPECT_EQ(lv_obj_get_style_width(&indicator->base.base.obj, LV_PART_MAIN), LV_SIZE_CONTENT);
        EXPECT_EQ(width(indicator), 40);

        // A change during the transition ends it at once.
        timer_indicator_set_state(indicator, TimerIndicatorStateWorkBig);
        timer_indicator_set_state(indicator, TimerIndicatorStateWork);
        // Rest arrives while the WorkBig to Work transition is still running. The animation is
        // deleted and the widget is at the countdown width straight away.
        timer_indicator_set_state(indicator, TimerIndicatorStateRest);
        EXPECT_EQ(anim_of(&indicator->base.base.obj), nullptr);
        EXPECT_EQ(width(indicator), 40);
        EXPECT_TRUE(indicator->base.current_range.loop);
    });
}

TEST_F(OrvoWidgetTest, TimerIndicatorPicture) {
    locked([&] {
        TimerIndicator* indicator = timer_indicator_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        widget_set_align(&indicator->base.base, AlignLeftMid);
        timer_indicator_set_anim_sources(indicator, &orvo_indicator_anim_sources);
        timer_indicator_set_state(indicator, TimerIndicatorStateWorkBig);
        // Playback is pinned to a single frame, so the golden picture does not depend on timing.
        anim_image_set_range(&indicator->base, 0, 0, false, false);
    });
    expect_golden_front("timer_indicator_work_big");
}

TEST_F(OrvoWidgetTest, TimerIndicatorMisuseStops) {
    // Each of these entry points rejects a null indicator before doing anything else.
    EXPECT_CRASH(timer_indicator_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(timer_indicator_get_anim_image(nullptr), "tovi_check failed");
    EXPECT_CRASH(timer_indicator_set_state(nullptr, TimerIndicatorStateWork), "tovi_check failed");
    EXPECT_CRASH(timer_indicator_set_anim_sources(nullptr, &orvo_indicator_anim_sources),
                 "tovi_check failed");
    // This allocates an indicator under the lock and runs one misuse on it. The process is
    // expected to stop inside, so nothing is freed.
    auto with_indicator = [&](void (*misuse)(TimerIndicator*)) {
        locked([&] {
            TimerIndicator* indicator =
                timer_indicator_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
            misuse(indicator);
        });
    };
    EXPECT_CRASH(
        with_indicator([](TimerIndicator* i) { timer_indicator_set_anim_sources(i, nullptr); }),
        "tovi_check failed");
    // No sources yet: no path to play.
    EXPECT_CRASH(with_indicator([](TimerIndicator* i) {
                     timer_indicator_set_state(i, TimerIndicatorStateWork);
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(with_indicator([](TimerIndicator* i) {
                     timer_indicator_set_anim_sources(i, &orvo_indicator_anim_sources);
                     // TimerIndicatorStateMax is only the not-yet-set marker, so asking for it is
                     // rejected.
                     timer_indicator_set_state(i, TimerIndicatorStateMax);
                 }),
                 "tovi_check failed");
    // So does a missing transition source.
    EXPECT_CRASH(with_indicator([](TimerIndicator* i) {
                     // The shared sources are copied, so clearing one transition leaves the table
                     // used by the other tests untouched.
                     TimerIndicatorAnimSources sources = orvo_indicator_anim_sources;
                     sources.transitions[TimerIndicatorTransitionOffToSimple] = nullptr;
                     timer_indicator_set_anim_sources(i, &sources);
                     timer_indicator_set_state(i, TimerIndicatorStateWorkBig);
                     // The WorkBig to Work change is the one that plays the cleared transition.
                     timer_indicator_set_state(i, TimerIndicatorStateWork);
                 }),
                 "tovi_check failed");
}

}  // namespace
