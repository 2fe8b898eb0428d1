// Animation paths at fixed times, delays, playback and repeats; timer
// periods, pausing and deletion. The clock is the test's.

#include <cmath>

#include "lvgl_env.h"

namespace lvtest {
namespace {

class AnimTimer : public LvglTest {};

// A function-local static that outlives each test; every test that reads it clears it first.
std::vector<int32_t>& values() {
    static std::vector<int32_t> v;
    return v;
}

// Exec callback for animations whose values only need logging; the variable is ignored.
void record(void*, int32_t v) {
    values().push_back(v);
}

// The value of a path at one moment, without running an animation.
int32_t path_value(lv_anim_path_cb_t path,
                   int32_t at_ms,
                   int32_t duration = 1000,
                   int16_t x1 = 0,
                   int16_t y1 = 0,
                   int16_t x2 = 0,
                   int16_t y2 = 0) {
    lv_anim_t a;
    lv_anim_init(&a);
    // A range of 0 to 1024 makes the result the path's progress in 1024ths: 250 ms of 1000 on the
    // linear path gives 256.
    lv_anim_set_values(&a, 0, 1024);
    lv_anim_set_duration(&a, static_cast<uint32_t>(duration));
    lv_anim_set_bezier3_param(&a, x1, y1, x2, y2);
    // Setting act_time by hand evaluates the path at a chosen moment with nothing started or
    // timed.
    a.act_time = at_ms;
    return path(&a);
}

// y of the curve at x, solved with Newton's method on doubles.
double bezier_reference(double x, double x1, double y1, double x2, double y2) {
    // The Bezier's x from 0 to 1 for a parameter t, with control points (x1, y1) and (x2, y2).
    auto bx = [&](double t) {
        return 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t;
    };
    auto dbx = [&](double t) {
        return 3 * (1 - t) * (1 - t) * x1 + 6 * (1 - t) * t * (x2 - x1) + 3 * t * t * (1 - x2);
    };
    // Starting at t = x, the Newton steps solve bx(t) = x; y is then taken at that t.
    double t = x;
    for(int i = 0; i < 50; i++)
        t -= (bx(t) - x) / dbx(t);
    return 3 * (1 - t) * (1 - t) * t * y1 + 3 * (1 - t) * t * t * y2 + t * t * t;
}

TEST_F(AnimTimer, PathsGiveTheirValuesAtFixedTimes) {
    EXPECT_EQ(path_value(lv_anim_path_linear, 0), 0);
    EXPECT_EQ(path_value(lv_anim_path_linear, 250), 256);
    EXPECT_EQ(path_value(lv_anim_path_linear, 1000), 1024);
    // Past the duration the value stays at the end of the range.
    EXPECT_EQ(path_value(lv_anim_path_linear, 1500), 1024);
    // Nearly symmetric: 0.42 and 0.58 are truncated to 1024ths like LVGL does.
    EXPECT_NEAR(path_value(lv_anim_path_ease_in_out, 500), 512, 1);
    struct Case {
        lv_anim_path_cb_t path;
        double x1, y1, x2, y2;
    };
    const Case cases[] = {
        {lv_anim_path_ease_in, 0.42, 0, 1, 1},
        {lv_anim_path_ease_out, 0, 0, 0.58, 1},
        {lv_anim_path_ease_in_out, 0.42, 0, 0.58, 1},
    };
    for(const Case& c : cases) {
        for(int32_t t : {100, 250, 400, 700, 900}) {
            // At t = 250 the curve is read at x = 0.25 and scaled to 1024ths; 2 leaves room for
            // integer rounding.
            double expected = 1024 * bezier_reference(t / 1000.0, c.x1, c.y1, c.x2, c.y2);
            EXPECT_NEAR(path_value(c.path, t), expected, 2.0) << "t=" << t;
        }
    }
    // The timer indicator's curve (307, 0, 307, 1024) in LVGL's units.
    for(int32_t t : {100, 333, 500, 600}) {
        // 307 of 1024 is about 0.2998, and the duration is 666 ms, so x is t / 666.
        double expected = 1024 * bezier_reference(t / 666.0, 0.2998, 0, 0.2998, 1);
        EXPECT_NEAR(path_value(lv_anim_path_custom_bezier3, t, 666, 307, 0, 307, 1024), expected,
                    2.0)
            << t;
    }
    // Early in the way, ease-in lags the straight line and ease-out leads it.
    EXPECT_LT(path_value(lv_anim_path_ease_in, 250), path_value(lv_anim_path_linear, 250));
    EXPECT_GT(path_value(lv_anim_path_ease_out, 250), path_value(lv_anim_path_linear, 250));
}

TEST_F(AnimTimer, ABlinkWithDelayPlaybackAndThreeRepeatsEndsOnceAtItsPlaytime) {
    // The timer label's blink: 255 to 0 in 166 ms and back in 166 ms, after
    // 500 ms, three times.
    values().clear();
    // Static because the completed callback is a lambda without captures.
    static int completed = 0;
    completed = 0;
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_exec_cb(&a, record);
    lv_anim_set_values(&a, 255, 0);
    lv_anim_set_duration(&a, 166);
    lv_anim_set_playback_duration(&a, 166);
    lv_anim_set_delay(&a, 500);
    lv_anim_set_repeat_count(&a, 3);
    lv_anim_set_completed_cb(&a, [](lv_anim_t*) { completed++; });
    lv_anim_start(&a);
    // 500 ms of delay plus three repeats of 166 ms forward and 166 ms back: 1496 ms.
    EXPECT_EQ(lv_anim_get_playtime(&a), 500u + 3 * 332);
    run_for(496);
    EXPECT_TRUE(values().empty());  // still in the delay
    run_for(8);
    ASSERT_FALSE(values().empty());
    EXPECT_EQ(values().front(), 249);  // 4 ms of 166: 255 - 6
    // 504 ms plus 1020 ms reaches 1524 ms, 28 ms past the playtime of 1496.
    run_for(3 * 332 + 24);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(values().back(), 255);
    // Each repeat reaches 0 once, at the end of its forward half, and playback leaves 255 last.
    int zeros = 0;
    for(int32_t v : values())
        zeros += v == 0;
    EXPECT_EQ(zeros, 3);
    EXPECT_EQ(lv_anim_count_running(), 0);
}

TEST_F(AnimTimer, ADelayedAnimationShowsItsStartValueAtOnceUnlessEarlyApplyIsOff) {
    enum class Early { Default, On, Off };
    struct Case {
        Early early;
        std::vector<int32_t> at_start;
    };
    const Case cases[] = {
        {Early::Default, {-4}},  // LVGL's default is on
        {Early::On, {-4}},
        {Early::Off, {}},
    };
    int var = 0;
    for(const Case& c : cases) {
        values().clear();
        lv_anim_t a;
        lv_anim_init(&a);
        lv_anim_set_var(&a, &var);  // LVGL applies early only with a variable
        lv_anim_set_exec_cb(&a, record);
        lv_anim_set_values(&a, -4, -1);
        lv_anim_set_duration(&a, 30);
        lv_anim_set_delay(&a, 83);
        // Default leaves whatever lv_anim_init set.
        if(c.early != Early::Default) lv_anim_set_early_apply(&a, c.early == Early::On);
        lv_anim_start(&a);
        // With early apply the start value is written by lv_anim_start itself, before any time
        // passes.
        EXPECT_EQ(values(), c.at_start) << static_cast<int>(c.early);
        run_for(80);
        EXPECT_EQ(values(), c.at_start) << "still in the delay";
        // 120 ms is past the 83 ms delay plus the 30 ms duration, so the end value has been
        // written.
        run_for(40);
        EXPECT_EQ(values().back(), -1);
    }
}

TEST_F(AnimTimer, ASpeedBecomesTheTimeOfTheWayWithinItsBounds) {
    struct Case {
        uint32_t duration;
        int32_t start, end;
        uint32_t ms;
    };
    const Case cases[] = {
        {lv_anim_speed_clamped(40, 300, 10000), 0, -100, 2500},
        {lv_anim_speed_clamped(40, 300, 10000), 0, 4, 300},          // at least min_time
        {lv_anim_speed_clamped(40, 300, 10000), 0, -1000, 10000},    // at most max_time
        {lv_anim_speed_clamped(45, 0, 10000), 0, 100, 2500},         // speeds in tens
        {lv_anim_speed_clamped(20000, 0, 20000), 0, 100000, 10000},  // bounds cut at 10000
        {123, 0, 1000, 123},                                         // a plain time
    };
    for(const Case& c : cases) {
        lv_anim_t a;
        lv_anim_init(&a);
        lv_anim_set_exec_cb(&a, record);
        lv_anim_set_values(&a, c.start, c.end);
        lv_anim_set_duration(&a, c.duration);
        // The playback duration gets the same encoded value and is converted the same way.
        lv_anim_set_playback_duration(&a, c.duration);
        // The running animation is a copy; its times are read from it, not from `a`.
        const lv_anim_t* running = lv_anim_start(&a);
        EXPECT_EQ(lv_anim_get_time(running), c.ms) << c.end;
        EXPECT_EQ(running->playback_duration, c.ms) << c.end;
    }
}

TEST_F(AnimTimer, ADeletedAnimationStops) {
    values().clear();
    int var = 0;
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, &var);
    lv_anim_set_exec_cb(&a, record);
    lv_anim_set_values(&a, -4, -1);
    lv_anim_set_delay(&a, 83);
    lv_anim_start(&a);
    // Found by the pair of variable and exec callback that lv_anim_delete also matches on.
    EXPECT_NE(lv_anim_get(&var, record), nullptr);
    EXPECT_TRUE(lv_anim_delete(&var, record));
    run_for(1000);
    // Only the early-applied start value: deleted within its delay, it writes nothing more.
    EXPECT_EQ(values(), std::vector<int32_t>{-4});
}

TEST_F(AnimTimer, RefreshingNowShowsTheAnimationsAsTheyAreNow) {
    Display display(40, 8, LV_COLOR_FORMAT_L8);
    lv_obj_set_style_bg_color(lv_screen_active(), lv_color_black(), 0);
    lv_obj_set_style_bg_opa(lv_screen_active(), LV_OPA_COVER, 0);
    lv_obj_t* box = lv_obj_create(lv_screen_active());
    lv_obj_remove_style_all(box);
    lv_obj_set_size(box, 4, 8);
    lv_obj_set_style_bg_color(box, lv_color_white(), 0);
    lv_obj_set_style_bg_opa(box, LV_OPA_COVER, 0);
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, box);
    lv_anim_set_exec_cb(&a,
                        [](void* obj, int32_t v) { lv_obj_set_x(static_cast<lv_obj_t*>(obj), v); });
    lv_anim_set_values(&a, 0, 32);
    lv_anim_set_duration(&a, 80);
    lv_anim_start(&a);
    // 40 of 80 ms on the default path from 0 to 32 gives x = 16.
    now_ms() += 40;  // no timer handler: only lv_refr_now moves the box
    lv_refr_now(display.disp);
    EXPECT_EQ(lv_obj_get_x(box), 16);
    // L8 keeps one byte per pixel; in the first row byte 16 is the white box's left edge and 15
    // the black screen.
    EXPECT_EQ(display.buf[16], 255);
    EXPECT_EQ(display.buf[15], 0);
}

TEST_F(AnimTimer, TheAnimationTimerRestsWhenNoAnimationRuns) {
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_exec_cb(&a, record);
    lv_anim_set_duration(&a, 40);
    lv_anim_start(&a);
    // While an animation runs, the handler asks to be called again after the default refresh
    // period.
    EXPECT_EQ(lv_timer_handler(), static_cast<uint32_t>(LV_DEF_REFR_PERIOD));
    run_for(48);
    EXPECT_EQ(lv_anim_count_running(), 0);
    // After the 40 ms animation ended, no timer is ready at all.
    EXPECT_EQ(lv_timer_handler(), static_cast<uint32_t>(LV_NO_TIMER_READY));
}

TEST_F(AnimTimer, TimersRunByTheirPeriodsAndStopWhenPausedOrDone) {
    static int runs[3];
    runs[0] = runs[1] = runs[2] = 0;
    lv_timer_t* every40 = lv_timer_create([](lv_timer_t*) { runs[0]++; }, 40, nullptr);
    lv_timer_t* always = lv_timer_create([](lv_timer_t*) { runs[1]++; }, 0, nullptr);
    lv_timer_t* twice = lv_timer_create([](lv_timer_t*) { runs[2]++; }, 10, nullptr);
    // Once it has run twice it is deleted, so only the other two timers are deleted at the end.
    lv_timer_set_repeat_count(twice, 2);
    run_for(200);
    // 200 ms at a 40 ms period: 5 runs.
    EXPECT_EQ(runs[0], 5);
    // A zero period runs on each handler call; 25 in 200 ms means run_for ticks every 8 ms.
    EXPECT_EQ(runs[1], 25);  // every render tick
    EXPECT_EQ(runs[2], 2);
    lv_timer_pause(every40);
    run_for(200);
    EXPECT_EQ(runs[0], 5);
    lv_timer_resume(every40);
    // Ready makes it due at once; 1 ms later the handler runs it exactly once.
    lv_timer_ready(every40);
    now_ms() += 1;
    lv_timer_handler();
    EXPECT_EQ(runs[0], 6);
    lv_timer_delete(every40);
    lv_timer_delete(always);
}

TEST_F(AnimTimer, ATimerMayDeleteItselfInItsCallback) {
    static int runs = 0;
    runs = 0;
    lv_timer_create(
        [](lv_timer_t* t) {
            runs++;
            // The handler copes with the timer going away mid-run; 40 ms at a 5 ms period still
            // gives one run.
            lv_timer_delete(t);
        },
        5, nullptr);
    run_for(40);
    EXPECT_EQ(runs, 1);
}

TEST_F(AnimTimer, TheHandlerTellsWhenTheNextTimerIsDue) {
    lv_timer_t* t = lv_timer_create([](lv_timer_t*) {}, 100, nullptr);
    now_ms() += 30;
    // A 100 ms period of which 30 ms have passed: due in 70 ms.
    EXPECT_EQ(lv_timer_handler(), 70u);
    lv_timer_delete(t);
    // With it deleted and no animation running, nothing is due.
    EXPECT_EQ(lv_timer_handler(), static_cast<uint32_t>(LV_NO_TIMER_READY));
}

}  // namespace
}  // namespace lvtest
