/*
 * Drives the orvo timer engine through its public calls and checks the events it reports and the
 * lines it logs. Each event goes to EventRecorder as text such as "Tick(elapsed,remain)", so whole
 * sequences can be compared. Tests either read events that arrive before a call returns, or wait
 * in real time for one named event. The host clock scale shortens waits for a running countdown,
 * and TearDown resets it to 1 for the next test. Log lines are captured at debug level and reduced
 * to the engine's own messages.
 */
#include "orvo_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host_kernel.h"
#include "test_runtime.h"
#include "tovi/core/thread.h"

namespace {

using namespace std::chrono_literals;

// Every event as a short text, so a sequence reads like the state table.
std::string describe(const OrvoTimerEvent& event) {
    // Tick prints elapsed and remaining seconds: a 25-minute start reads Tick(0,1500).
    switch(event.type) {
    case OrvoTimerEventTypeTick:
        return "Tick(" + std::to_string(event.time.elapsed_s) + "," +
               std::to_string(event.time.remain_s) + ")";
    case OrvoTimerEventTypeModeChanged:
        return std::string("Mode(") + orvo_timer_mode_names[event.mode] + ")";
    case OrvoTimerEventTypeStateChanged:
        return std::string("State(") + orvo_timer_state_names[event.state] + ")";
    case OrvoTimerEventTypeIntervalEnded:
        return event.is_force_ended ? "Ended(forced)" : "Ended(natural)";
    default:
        return "?";
    }
}

// Collects events delivered through the engine's callback, guarded by a mutex, so a test thread
// can read or wait on events while a running countdown keeps reporting ticks.
class EventRecorder {
public:
    // context is the recorder passed to orvo_timer_set_callback; every arrival wakes any waiter.
    static void callback(const OrvoTimerEvent* event, void* context) {
        auto* self = static_cast<EventRecorder*>(context);
        std::lock_guard guard(self->lock_);
        self->events_.push_back(describe(*event));
        self->changed_.notify_all();
    }

    // Everything recorded since the last take.
    std::vector<std::string> take() {
        std::lock_guard guard(lock_);
        // Swaps in an empty vector, so each take returns only what came after the previous one.
        return std::exchange(events_, {});
    }

    // Waits (real time) until `event` has been recorded; keeps the events.
    bool wait_for(const std::string& event, std::chrono::milliseconds limit = 10s) {
        std::unique_lock guard(lock_);
        // The predicate searches all events kept so far, so an event recorded before the wait
        // began still counts.
        return changed_.wait_for(guard, limit, [&] {
            return std::find(events_.begin(), events_.end(), event) != events_.end();
        });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// rfind with position 0 tests only for a "Tick" prefix.
std::vector<std::string> without_ticks(const std::vector<std::string>& events) {
    std::vector<std::string> result;
    for(const auto& event : events) {
        if(event.rfind("Tick", 0) != 0) result.push_back(event);
    }
    return result;
}

std::vector<std::string> only_ticks(const std::vector<std::string>& events) {
    std::vector<std::string> result;
    for(const auto& event : events) {
        if(event.rfind("Tick", 0) == 0) result.push_back(event);
    }
    return result;
}

// The messages the engine logged, in order.
std::vector<std::string> engine_log_lines(const std::string& text) {
    // Keeps only messages tagged [OrvoTimer]; the group takes the text after the escape sequence
    // up to the line's \r\n.
    static const std::regex line("\\[OrvoTimer\\] \x1b\\[0m([^\r]*)\r\n");
    std::vector<std::string> lines;
    for(auto it = std::sregex_iterator(text.begin(), text.end(), line);
        it != std::sregex_iterator(); ++it) {
        lines.push_back((*it)[1]);
    }
    return lines;
}

// Starts from the defaults so that only the fields a test names differ.
OrvoTimerConfig simple_config(uint32_t time_mn) {
    OrvoTimerConfig config = orvo_timer_config_default;
    config.mode = OrvoTimerModeSimple;
    config.time_mn = time_mn;
    return config;
}

OrvoTimerConfig interval_config(uint32_t work_mn,
                                uint32_t rest_mn,
                                uint32_t cycles,
                                bool autostart) {
    OrvoTimerConfig config = orvo_timer_config_default;
    config.mode = OrvoTimerModeInterval;
    config.work_time_mn = work_mn;
    config.rest_time_mn = rest_mn;
    config.cycle_count = cycles;
    config.enable_autostart = autostart;
    return config;
}

class OrvoTimerEngine : public testing::Test {
protected:
    // Debug level is needed for the engine's messages to reach the log capture; the old level is
    // restored in TearDown.
    void SetUp() override {
        saved_level_ = tovi_log_get_level();
        tovi_log_set_level(ToviLogLevelDebug);
        timer_ = orvo_timer_alloc();
        orvo_timer_set_callback(timer_, EventRecorder::callback, &recorder_);
    }

    void TearDown() override {
        // The callback is cleared before the free, so no event reaches the recorder while the
        // engine shuts down.
        orvo_timer_set_callback(timer_, nullptr, nullptr);
        orvo_timer_free(timer_);
        // The clock scale outlives the engine, so it is reset here, or the next test would run at
        // a sped-up clock.
        host_clock_set_scale(1.0);
        tovi_log_set_level(saved_level_);
    }

    void configure(const OrvoTimerConfig& config) { orvo_timer_set_config(timer_, &config); }

    // Reads done and total cycle counts into a fresh struct on each call.
    OrvoTimerCycles cycles() {
        OrvoTimerCycles cycles{};
        orvo_timer_get_cycles(timer_, &cycles);
        return cycles;
    }

    // Real time in which a running countdown would have ticked many times.
    static void let_time_pass() { std::this_thread::sleep_for(50ms); }

    ToviLogLevel saved_level_{};
    test::LogCapture log_;
    EventRecorder recorder_;
    OrvoTimer* timer_ = nullptr;
};

using Events = std::vector<std::string>;

TEST_F(OrvoTimerEngine, NewEngineIsIdleWithTheDefaultConfiguration) {
    OrvoTimerConfig config{};
    orvo_timer_get_config(timer_, &config);
    EXPECT_EQ(config.mode, OrvoTimerModeInterval);
    EXPECT_EQ(config.time_mn, 20u);
    EXPECT_EQ(config.work_time_mn, 20u);
    EXPECT_EQ(config.rest_time_mn, 5u);
    EXPECT_EQ(config.cycle_count, 3u);
    EXPECT_FALSE(config.enable_autostart);
    EXPECT_FALSE(config.enable_demo_mode);
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateIdle);
    EXPECT_EQ(cycles().done_count, 0u);
    EXPECT_EQ(cycles().total_count, 3u);
    // The name table labels Infinite mode "Off", which is also what Mode events show.
    EXPECT_STREQ(orvo_timer_get_mode_names()[OrvoTimerModeInfinite], "Off");
}

TEST_F(OrvoTimerEngine, StartFromIdleReportsModeStateAndTickBeforeReturning) {
    configure(simple_config(25));
    orvo_timer_start(timer_);
    // All three events arrive before start returns, with remain = 25 * 60 = 1500.
    EXPECT_EQ(recorder_.take(), (Events{"Mode(Simple)", "State(Work)", "Tick(0,1500)"}));
    EXPECT_EQ(engine_log_lines(log_.text()),
              (Events{"Starting", "Mode changed: Simple", "Current state: Idle",
                      "State changed: Work", "Started"}));
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateWork);
}

// A 1-minute countdown reports every second from Tick(0,60) to Tick(60,0), 61 ticks. The interval
// ends on the tick after remain reaches 0.
TEST_F(OrvoTimerEngine, SimpleIntervalReportsZeroForOneTickThenEnds) {
    configure(simple_config(1));
    host_clock_set_scale(200);
    orvo_timer_start(timer_);
    ASSERT_TRUE(recorder_.wait_for("Ended(natural)"));
    Events events = recorder_.take();
    Events ticks = only_ticks(events);
    ASSERT_EQ(ticks.size(), 61u);
    EXPECT_EQ(ticks.front(), "Tick(0,60)");
    EXPECT_EQ(ticks[1], "Tick(1,59)");
    EXPECT_EQ(ticks.back(), "Tick(60,0)");
    EXPECT_EQ(events.back(), "Ended(natural)") << "the tick after 0 ends the interval";
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateIdle);
    EXPECT_NE(log_.text().find("Interval ended: Idle"), std::string::npos);
}

// Work 1 min, Rest 1 min, 2 cycles, with autostart. The last Work is not followed by a Rest, and
// the sequence ends in Idle with both cycles done.
TEST_F(OrvoTimerEngine, IntervalWithAutostartRunsWorkRestWorkThenIdle) {
    configure(interval_config(1, 1, 2, true));
    host_clock_set_scale(100);
    orvo_timer_start(timer_);

    // Paused in each interval, so the counts are read while it lasts.
    ASSERT_TRUE(recorder_.wait_for("State(Rest)"));
    // Pausing in Rest holds the state so the counts can be read: one Work is done out of 2.
    orvo_timer_toggle(timer_);
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateRest);
    EXPECT_EQ(cycles().done_count, 1u);
    EXPECT_EQ(cycles().total_count, 2u);
    orvo_timer_toggle(timer_);

    ASSERT_TRUE(recorder_.wait_for("Ended(natural)", 20s));
    Events events = recorder_.take();
    EXPECT_EQ(without_ticks(events), (Events{"Mode(Interval)", "State(Work)", "State(Rest)",
                                             "State(Work)", "Ended(natural)"}));
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateIdle);
    EXPECT_EQ(cycles().done_count, 2u);
}

// Without autostart, a Work that ends naturally leaves the engine in Rest, waiting and not
// counting. The next start runs that Rest from its full 2 minutes, Tick(0,120), and logs
// "Resumed", not "Started".
TEST_F(OrvoTimerEngine, WithoutAutostartRestWaitsWithItsFullTimeAndStartResumesIt) {
    configure(interval_config(1, 2, 3, false));
    host_clock_set_scale(200);
    orvo_timer_start(timer_);
    ASSERT_TRUE(recorder_.wait_for("Ended(natural)"));
    EXPECT_EQ(recorder_.take().back(), "Ended(natural)");
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateRest);
    let_time_pass();
    EXPECT_TRUE(recorder_.take().empty()) << "the waiting Rest does not count down";

    log_.clear();
    orvo_timer_start(timer_);
    EXPECT_EQ(recorder_.take(), (Events{"Mode(Interval)", "State(Rest)", "Tick(0,120)"}));
    EXPECT_EQ(engine_log_lines(log_.text()).back(), "Resumed");
    EXPECT_EQ(cycles().done_count, 1u);
}

// Skipping does not wait for a tick: each skip reports the next state and its first Tick at once.
// Only skipping the last Work sends an Ended event.
TEST_F(OrvoTimerEngine, SkipEndsTheCurrentIntervalAtOnce) {
    configure(interval_config(20, 5, 2, false));
    orvo_timer_start(timer_);
    recorder_.take();

    orvo_timer_skip(timer_);
    // No Ended event comes before the Rest when Work is skipped.
    EXPECT_EQ(recorder_.take(), (Events{"State(Rest)", "Tick(0,300)"}));
    orvo_timer_skip(timer_);
    EXPECT_EQ(recorder_.take(), (Events{"State(Work)", "Tick(0,1200)"}))
        << "a skipped Rest starts the next Work even without autostart";
    orvo_timer_skip(timer_);
    EXPECT_EQ(recorder_.take(), (Events{"Ended(forced)"})) << "the last Work ends the sequence";
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateIdle);

    orvo_timer_skip(timer_);
    EXPECT_TRUE(recorder_.take().empty()) << "nothing to skip in Idle";
}

// In Infinite mode, the start reports the configured time but no ticks follow, even at a clock
// scale of 1000.
TEST_F(OrvoTimerEngine, InfiniteModeDoesNotCountUntilTimeIsAdded) {
    OrvoTimerConfig config = simple_config(20);
    config.mode = OrvoTimerModeInfinite;
    configure(config);
    host_clock_set_scale(1000);
    orvo_timer_start(timer_);
    EXPECT_EQ(recorder_.take(), (Events{"Mode(Off)", "State(Work)", "Tick(0,1200)"}));
    let_time_pass();
    // Negative and zero amounts are ignored while the countdown is not running.
    orvo_timer_add_time(timer_, -5);
    orvo_timer_add_time(timer_, 0);
    EXPECT_TRUE(recorder_.take().empty());

    host_clock_set_scale(1);
    orvo_timer_add_time(timer_, 15);
    // Adding 15 switches the running countdown to Simple with 300 seconds, not 900, and ticks then
    // follow in real time.
    EXPECT_EQ(recorder_.take(), (Events{"Mode(Simple)", "State(Work)", "Tick(0,300)"}))
        << "any positive amount gives five minutes";
    ASSERT_TRUE(recorder_.wait_for("Tick(1,299)"));

    OrvoTimerConfig stored{};
    orvo_timer_get_config(timer_, &stored);
    // The switch to Simple touches only the running countdown; the stored configuration is still
    // Infinite.
    EXPECT_EQ(stored.mode, OrvoTimerModeInfinite) << "the next start is Infinite again";
}

// One adjustment made right after a Simple start, while elapsed is still 0.
struct AddTimeCase {
    const char* name;
    uint32_t time_mn;
    int32_t add_mn;
    const char* expected;  // the Tick, or "" when the request is ignored
};

class OrvoTimerAddTime : public OrvoTimerEngine, public testing::WithParamInterface<AddTimeCase> {};

// A request that changes the time sends exactly one Tick and logs one "Interval override"; an
// ignored one sends and logs nothing.
TEST_P(OrvoTimerAddTime, SnapsToTheStepGridWithinFiveMinutesAndADay) {
    configure(simple_config(GetParam().time_mn));
    orvo_timer_start(timer_);
    recorder_.take();
    log_.clear();
    orvo_timer_add_time(timer_, GetParam().add_mn);
    Events events = recorder_.take();
    // An empty expected string marks an ignored request.
    if(*GetParam().expected == '\0') {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(log_.text().find("Interval override"), std::string::npos);
    } else {
        EXPECT_EQ(events, (Events{GetParam().expected}));
        EXPECT_EQ(engine_log_lines(log_.text()), (Events{"Interval override"}));
    }
}

// Results snap to multiples of five minutes between 300 s and 86400 s: 11 + 5 gives 15 min (900),
// 11 - 5 gives 10 min (600). 10 - 5 and 5 - 5 both give 300; 1439 + 5 and 1440 + 60 stop at 86400;
// 600 - 100000 gives 300. With less than 5 min left, as 4 - 5, a negative amount is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    OrvoTimerAddTime,
    testing::Values(AddTimeCase{"TenMinutesPlusFive", 10, 5, "Tick(0,900)"},
                    AddTimeCase{"TenMinutesMinusFive", 10, -5, "Tick(0,300)"},
                    AddTimeCase{"FiveMinutesMinusFiveStaysAtTheFloor", 5, -5, "Tick(0,300)"},
                    AddTimeCase{"FourMinutesMinusFiveIsIgnored", 4, -5, ""},
                    AddTimeCase{"ZeroLeftPlusFive", 0, 5, "Tick(0,300)"},
                    AddTimeCase{"ZeroLeftPlusThirty", 0, 30, "Tick(0,1800)"},
                    AddTimeCase{"NearADayIsClamped", 1439, 5, "Tick(0,86400)"},
                    AddTimeCase{"ADayStaysADay", 1440, 60, "Tick(0,86400)"},
                    AddTimeCase{"ElevenMinutesPlusFiveGoesToTheNextMultiple", 11, 5, "Tick(0,900)"},
                    AddTimeCase{"ElevenMinutesMinusFiveGoesToThePrevious", 11, -5, "Tick(0,600)"},
                    AddTimeCase{"ZeroAmountIsIgnored", 10, 0, ""},
                    AddTimeCase{"LargeNegativeAmountIsClamped", 600, -100000, "Tick(0,300)"}),
    [](const testing::TestParamInfo<AddTimeCase>& info) { return info.param.name; });

// After one real second, 299 s remain, below the 5-minute floor, so -5 is ignored.
TEST_F(OrvoTimerEngine, AddTimeIsIgnoredBelowFiveMinutesWhenNegative) {
    configure(simple_config(5));
    orvo_timer_start(timer_);
    ASSERT_TRUE(recorder_.wait_for("Tick(1,299)"));
    recorder_.take();
    orvo_timer_add_time(timer_, -5);
    EXPECT_TRUE(recorder_.take().empty()) << "4:59 left, -5 ignored";
    orvo_timer_add_time(timer_, 5);
    // +5 sets remain to 300 and keeps elapsed at 1, so the Tick reads (1,300).
    EXPECT_EQ(recorder_.take(), (Events{"Tick(1,300)"})) << "elapsed time is kept";
}

// In Idle, all three calls do nothing and send nothing.
TEST_F(OrvoTimerEngine, AddTimeSkipAndToggleAreIgnoredWithoutARunningCountdown) {
    configure(simple_config(10));
    orvo_timer_add_time(timer_, 5);
    orvo_timer_toggle(timer_);
    orvo_timer_skip(timer_);
    EXPECT_TRUE(recorder_.take().empty()) << "Idle";
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateIdle);

    // Once paused, add_time and skip are also ignored, and the state stays Work.
    orvo_timer_start(timer_);
    orvo_timer_toggle(timer_);
    recorder_.take();
    orvo_timer_add_time(timer_, 5);
    orvo_timer_skip(timer_);
    EXPECT_TRUE(recorder_.take().empty()) << "paused";
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateWork);
}

// Pausing sends no event; resuming continues from the tick after the last one seen, not from the
// start.
TEST_F(OrvoTimerEngine, ToggleTwicePausesWithoutEventsAndResumesFromTheSameTime) {
    configure(simple_config(1));
    host_clock_set_scale(100);
    orvo_timer_start(timer_);
    ASSERT_TRUE(recorder_.wait_for("Tick(2,58)"));
    orvo_timer_toggle(timer_);
    Events before = only_ticks(recorder_.take());
    let_time_pass();
    EXPECT_TRUE(recorder_.take().empty()) << "paused: no ticks, no event";

    const std::string& last = before.back();
    // "Tick(" is 5 characters, and stoul stops at the comma, which yields elapsed.
    uint32_t elapsed = std::stoul(last.substr(5));
    orvo_timer_toggle(timer_);
    // In a 60-second interval, remain is 60 - elapsed, so the next tick is (elapsed + 1, 59 -
    // elapsed).
    std::string next =
        "Tick(" + std::to_string(elapsed + 1) + "," + std::to_string(59 - elapsed) + ")";
    ASSERT_TRUE(recorder_.wait_for(next));
    EXPECT_EQ(recorder_.take().front(), next);

    Events lines = engine_log_lines(log_.text());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Paused"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Resumed"), 1);
}

// In demo mode, remain drops by 60 from 1200 down to 60, then by smaller steps: 30, 15, 10, 5,
// then one second at a time to 0.
TEST_F(OrvoTimerEngine, DemoModeCountsDownInLargeSteps) {
    OrvoTimerConfig config = simple_config(20);
    config.enable_demo_mode = true;
    configure(config);
    host_clock_set_scale(100);
    orvo_timer_start(timer_);
    ASSERT_TRUE(recorder_.wait_for("Ended(natural)"));
    std::vector<uint32_t> remains;
    for(const auto& tick : only_ticks(recorder_.take())) {
        remains.push_back(std::stoul(tick.substr(tick.find(',') + 1)));
    }
    std::vector<uint32_t> expected;
    for(uint32_t remain = 1200; remain >= 60; remain -= 60)
        expected.push_back(remain);
    for(uint32_t remain : {30u, 15u, 10u, 5u, 4u, 3u, 2u, 1u, 0u})
        expected.push_back(remain);
    EXPECT_EQ(remains, expected);
    // The start reports 1200; 28 ticks count down and the 29th ends it.
    EXPECT_EQ(expected.size(), 29u);
}

// Two skips on a 3-cycle Interval reach the second Work with one cycle done.
TEST_F(OrvoTimerEngine, StopSendsNothingAndTheNextStartBeginsANewSequence) {
    configure(interval_config(20, 5, 3, true));
    orvo_timer_start(timer_);
    orvo_timer_skip(timer_);
    orvo_timer_skip(timer_);
    EXPECT_EQ(cycles().done_count, 1u);
    recorder_.take();
    log_.clear();

    // Stop reports no event to the callback and only logs "Stopped".
    orvo_timer_stop(timer_);
    EXPECT_TRUE(recorder_.take().empty());
    EXPECT_EQ(engine_log_lines(log_.text()), (Events{"Stopped"}));
    EXPECT_EQ(orvo_timer_get_state(timer_), OrvoTimerStateIdle);

    orvo_timer_start(timer_);
    // The new start begins at the first Work with the done count back to 0; the stopped sequence
    // is not resumed.
    EXPECT_EQ(recorder_.take(), (Events{"Mode(Interval)", "State(Work)", "Tick(0,1200)"}));
    EXPECT_EQ(cycles().done_count, 0u);
}

// The new configuration arrives while an Interval sequence runs; Simple mode only takes effect
// after stop and start.
TEST_F(OrvoTimerEngine, NewLengthsApplyAtTheNextStateChangeAndModeAtTheNextStart) {
    configure(interval_config(20, 5, 3, true));
    orvo_timer_start(timer_);
    OrvoTimerConfig changed = simple_config(10);
    changed.rest_time_mn = 7;
    changed.work_time_mn = 30;
    changed.cycle_count = 3;
    configure(changed);
    orvo_timer_skip(timer_);
    orvo_timer_skip(timer_);
    EXPECT_EQ(without_ticks(recorder_.take()),
              (Events{"Mode(Interval)", "State(Work)", "State(Rest)", "State(Work)"}));
    // The sequence stays in Interval mode: the Work takes the Interval length.
    orvo_timer_toggle(timer_);
    orvo_timer_toggle(timer_);
    orvo_timer_stop(timer_);
    orvo_timer_start(timer_);
    // The fresh start reads the stored Simple mode and its 10 minutes, giving Tick(0,600).
    EXPECT_EQ(recorder_.take(), (Events{"Mode(Simple)", "State(Work)", "Tick(0,600)"}));
}

// With a null callback the engine still logs its state changes.
TEST_F(OrvoTimerEngine, NullCallbackStopsTheEventsAndTheLogCarriesOn) {
    orvo_timer_set_callback(timer_, nullptr, nullptr);
    configure(simple_config(25));
    orvo_timer_start(timer_);
    EXPECT_TRUE(recorder_.take().empty());
    EXPECT_NE(log_.text().find("State changed: Work"), std::string::npos);
}

// Per-thread state: the shared engine and the number of times this thread saw Idle.
struct Caller {
    OrvoTimer* timer;
    int idle = 0;
};

// Thread entry for tovi_thread_alloc_ex; the engine is never started, so each of the 50 reads
// should see Idle.
int32_t ask_state_many_times(void* context) {
    auto* caller = static_cast<Caller*>(context);
    for(int i = 0; i < 50; i++) {
        if(orvo_timer_get_state(caller->timer) == OrvoTimerStateIdle) caller->idle++;
    }
    return 0;
}

// An engine is freed with no other call in between, then a second one is read by 4 threads at
// once.
TEST(OrvoTimerLifetime, FreeRightAfterAllocAndRequestsFromManyThreads) {
    OrvoTimer* timer = orvo_timer_alloc();
    orvo_timer_free(timer);

    timer = orvo_timer_alloc();
    // The vector is sized before any thread starts and never grows, so each thread's pointer to
    // its Caller stays valid.
    std::vector<Caller> callers(4, Caller{timer});
    std::vector<ToviThread*> threads;
    for(auto& caller : callers) {
        threads.push_back(tovi_thread_alloc_ex("Caller", 1024, ask_state_many_times, &caller));
        tovi_thread_start(threads.back());
    }
    for(size_t i = 0; i < threads.size(); i++) {
        tovi_thread_join(threads[i]);
        tovi_thread_free(threads[i]);
        // Each count is read only after its thread is joined.
        EXPECT_EQ(callers[i].idle, 50);
    }
    orvo_timer_free(timer);
}

using OrvoTimerMisuse = OrvoTimerEngine;

// Null engine or output pointers end in a failed tovi_check and a crash, not an error return.
TEST_F(OrvoTimerMisuse, NullArgumentsStopTheSystem) {
    EXPECT_CRASH(orvo_timer_start(nullptr), "tovi_check failed");
    EXPECT_CRASH(orvo_timer_get_cycles(timer_, nullptr), "tovi_check failed");
    EXPECT_CRASH(orvo_timer_get_config(timer_, nullptr), "tovi_check failed");
    EXPECT_CRASH(orvo_timer_set_config(timer_, nullptr), "tovi_check failed");
}

}  // namespace
