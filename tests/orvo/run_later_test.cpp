// The scenes' delayed call: it runs once, in time order with others, never
// after a cancel, and may be cancelled from inside itself (the scene's exit
// does that when the call switched scenes).

#include "main/orvo/helpers/run_later.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_kernel.h"
#include "test_runtime.h"
#include "tovi/core/thread.h"

namespace {

// State shared by the test, the loop thread's setup and the callbacks: the loop, the recorded call
// names and the two handles that callbacks may cancel.
struct Script {
    ToviEventLoop* loop = nullptr;
    std::vector<std::string> calls;
    RunLater* first = nullptr;
    RunLater* second = nullptr;
    std::function<void(Script&)> setup;
};

// Context of one scheduled call: the script it records into, and its name.
struct Call {
    Script* run;
    std::string name;
    // What the call does besides being recorded.
    std::function<void(Script&)> then;
};

void on_call(void* context) {
    auto* call = static_cast<Call*>(context);
    call->run->calls.push_back(call->name);
    if(call->then) call->then(*call->run);
}

// The loop is made, used and freed on this thread; setup schedules the calls, and run returns once
// a callback stops the loop.
int32_t body(void* context) {
    auto* run = static_cast<Script*>(context);
    run->loop = tovi_event_loop_alloc();
    run->setup(*run);
    tovi_event_loop_run(run->loop);
    tovi_event_loop_free(run->loop);
    return 0;
}

// The clock runs 20 times fast while the loop runs, and the join makes the recorded calls readable
// once it returns.
void run_in_loop(Script& run) {
    host_clock_set_scale(20.0);
    ToviThread* thread = tovi_thread_alloc_ex("RunLater", 4096, body, &run);
    tovi_thread_start(thread);
    tovi_thread_join(thread);
    tovi_thread_free(thread);
    host_clock_set_scale(1.0);
}

void stop(Script& run) {
    tovi_event_loop_stop(run.loop);
}

TEST(RunLater, CallsOnceInTimeOrderAndMayBeCancelledAfterwards) {
    Script run;
    // late runs at 300 ms, after both handles have fired, and cancels them anyway, which must not
    // stop the system.
    Call late{&run, "late", [](Script& r) {
                  run_later_cancel(r.first);
                  run_later_cancel(r.second);
                  stop(r);
              }};
    Call early{&run, "early", nullptr};
    run.setup = [&](Script& r) {
        r.first = run_later(r.loop, on_call, &late, 300);
        // early is scheduled second but is due at 100 ms, so it is recorded first.
        r.second = run_later(r.loop, on_call, &early, 100);
    };
    run_in_loop(run);
    EXPECT_EQ(run.calls, (std::vector<std::string>{"early", "late"}));
}

TEST(RunLater, ACancelledCallNeverRuns) {
    Script run;
    Call cancelled{&run, "cancelled", nullptr};
    Call ender{&run, "ender", [](Script& r) {
                   run_later_cancel(r.second);
                   stop(r);
               }};
    run.setup = [&](Script& r) {
        r.first = run_later(r.loop, on_call, &cancelled, 100);
        r.second = run_later(r.loop, on_call, &ender, 300);
        // Cancelled straight away, before the loop runs; ender at 300 ms shows the 100 ms mark
        // passed without it.
        run_later_cancel(r.first);
    };
    run_in_loop(run);
    EXPECT_EQ(run.calls, (std::vector<std::string>{"ender"}));
}

TEST(RunLater, ACallMayCancelItself) {
    Script run;
    Call again{&run, "again", [](Script& r) {
                   run_later_cancel(r.first);
                   stop(r);
               }};
    Call self{&run, "self", [&again](Script& r) {
                  // The call cancels its own handle from inside itself, then reuses r.first for a
                  // new call 50 ms later.
                  run_later_cancel(r.first);
                  r.first = run_later(r.loop, on_call, &again, 50);
              }};
    run.setup = [&](Script& r) { r.first = run_later(r.loop, on_call, &self, 50); };
    run_in_loop(run);
    EXPECT_EQ(run.calls, (std::vector<std::string>{"self", "again"}));
}

TEST(RunLaterDeathTest, MisuseStopsTheSystem) {
    EXPECT_CRASH(run_later(nullptr, on_call, nullptr, 10), "tovi_check failed");
    EXPECT_CRASH(run_later_cancel(nullptr), "tovi_check failed");
}

}  // namespace
