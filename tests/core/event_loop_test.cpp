/*
 * Tests the event loop by running each loop in its own kernel thread. A LoopScript's setup
 * subscribes queues and stream buffers, starts timers, pends callbacks or sets custom events; the
 * callbacks append to a shared record, and one of them stops the loop. Every loop also carries a
 * one-shot guard timer that stops it and sets guard_fired, so a loop that never gets its stop ends
 * after guard_ticks instead of hanging. After run returns, teardown unsubscribes and frees what
 * setup made, and the test then checks the recorded events or ticks. Callbacks are plain function
 * pointers, so lambdas reach shared state through static variables.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_runtime.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/kernel.h"
#include "tovi/core/thread.h"

namespace {

// A loop in its own thread: `setup` configures it from the owning thread,
// callbacks record what happened, something stops it, `teardown` cleans up.
// A guard timer stops a loop that would otherwise run forever.
struct LoopScript {
    // Called in the loop thread after the guard timer is started and before run. Every test must
    // set it, because calling an empty std::function throws.
    std::function<void(ToviEventLoop*)> setup;
    // Called after run returns and before the guard timer and the loop are freed, so it may still
    // use the loop.
    std::function<void(ToviEventLoop*)> teardown = [](ToviEventLoop*) {};
    // Tests whose loop is meant to end by the guard lower this, so they finish quickly.
    uint32_t guard_ticks = 3000;

    // Filled by callbacks in the loop thread and read by the test only after run_loop has joined
    // that thread.
    std::vector<std::string> events;
    bool guard_fired = false;
};

// Thread entry used by run_loop. The order is fixed: start the guard, run setup, run the loop, run
// teardown, then free the guard and the loop last so teardown still has a live loop.
int32_t loop_body(void* context) {
    auto* script = static_cast<LoopScript*>(context);
    ToviEventLoop* loop = tovi_event_loop_alloc();
    // The guard callback's context is the script, so it reaches the loop through this static. One
    // static is enough because run_loop joins each loop thread before another can start.
    static ToviEventLoop* guarded;
    guarded = loop;
    ToviEventLoopTimer* guard = tovi_event_loop_timer_alloc(
        loop,
        [](void* c) {
            static_cast<LoopScript*>(c)->guard_fired = true;
            tovi_event_loop_stop(guarded);
        },
        ToviEventLoopTimerTypeOnce, script);
    tovi_event_loop_timer_start(guard, script->guard_ticks);
    script->setup(loop);
    tovi_event_loop_run(loop);
    script->teardown(loop);
    // The guard is freed whether it fired or not.
    tovi_event_loop_timer_free(guard);
    tovi_event_loop_free(loop);
    return 0;
}

// Blocks until the loop thread has ended, so the script and everything its lambdas capture by
// reference stay alive for the whole run.
void run_loop(LoopScript& script) {
    ToviThread* thread = tovi_thread_alloc_ex("Loop", 4096, loop_body, &script);
    tovi_thread_start(thread);
    tovi_thread_join(thread);
    tovi_thread_free(thread);
}

// Context for take_one. Several sources may share one events vector, so stop_after counts the
// events of all of them together.
struct Source {
    const char* name;
    ToviMessageQueue* queue;
    std::vector<std::string>* events;
    ToviEventLoop* loop = nullptr;
    // A value of 0 never matches, since the size is at least 1 after a push.
    size_t stop_after = 0;  // stop the loop once this many events were seen
};

// Puts the values 0 to count-1 with a zero timeout, so a full queue fails the assertion instead of
// blocking.
void put_ints(ToviMessageQueue* queue, int count) {
    // In a void function ASSERT_EQ returns from put_ints on failure; the calling test keeps
    // running.
    for(int i = 0; i < count; i++)
        ASSERT_EQ(tovi_message_queue_put(queue, &i, 0), ToviStatusOk);
}

// Takes one message per call.
void take_one(void* object, void* context) {
    auto* source = static_cast<Source*>(context);
    int value;
    // Takes exactly one message and leaves the rest, so a level-triggered subscription still sees
    // data and is called again.
    tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &value, 0);
    source->events->push_back(std::string(source->name) + std::to_string(value));
    // Stops on exactly the stop_after-th event, counted over all sources sharing the vector.
    if(source->events->size() == source->stop_after) tovi_event_loop_stop(source->loop);
}

}  // namespace

// Each queue holds three values before the loop starts. Because each callback takes only one, both
// sources stay ready, the loop serves them in turn, and the sixth event stops it: a0 b0 a1 b1 a2
// b2.
TEST(EventLoop, LevelCallbackThatLeavesDataRunsAgainInTurnWithOtherSources) {
    ToviMessageQueue* a = tovi_message_queue_alloc(4, sizeof(int));
    ToviMessageQueue* b = tovi_message_queue_alloc(4, sizeof(int));
    put_ints(a, 3);
    put_ints(b, 3);
    LoopScript script;
    Source sa{"a", a, &script.events, nullptr, 6};
    Source sb{"b", b, &script.events, nullptr, 6};
    script.setup = [&](ToviEventLoop* loop) {
        // The loop only exists inside the loop thread, so the sources get it here, before any
        // callback can run.
        sa.loop = sb.loop = loop;
        // Level-triggered: data already waiting is served without a new put.
        tovi_event_loop_subscribe_message_queue(loop, a, ToviEventLoopEventIn, take_one, &sa);
        tovi_event_loop_subscribe_message_queue(loop, b, ToviEventLoopEventIn, take_one, &sb);
    };
    script.teardown = [&](ToviEventLoop* loop) {
        // Unsubscribes before the queues are freed below; the death test at the end shows that
        // freeing a subscribed queue crashes.
        tovi_event_loop_unsubscribe(loop, a);
        tovi_event_loop_unsubscribe(loop, b);
    };
    run_loop(script);
    // The loop was stopped by the sixth event, not by the guard.
    EXPECT_FALSE(script.guard_fired);
    EXPECT_EQ(script.events, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));
    tovi_message_queue_free(a);
    tovi_message_queue_free(b);
}

TEST(EventLoop, EdgeSubscriptionIsCalledOnceForChangesBeforeTheLoopRuns) {
    ToviMessageQueue* queue = tovi_message_queue_alloc(4, sizeof(int));
    LoopScript script;
    // This loop is meant to end by the guard, since its callback neither reads nor stops: 50 ticks
    // keeps the test short.
    script.guard_ticks = 50;
    int calls = 0;
    script.setup = [&](ToviEventLoop* loop) {
        tovi_event_loop_subscribe_message_queue(
            loop, queue,
            static_cast<ToviEventLoopEvent>(ToviEventLoopEventIn | ToviEventLoopEventFlagEdge),
            [](void*, void* context) { (*static_cast<int*>(context))++; }, &calls);
        // Both puts happen after subscribing and before run, and the edge subscription reports
        // them as a single change.
        put_ints(queue, 2);
    };
    script.teardown = [&](ToviEventLoop* loop) { tovi_event_loop_unsubscribe(loop, queue); };
    run_loop(script);
    // One call, although both messages stay in the queue for all 50 ticks: an edge subscription is
    // not called again for data that is still waiting.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tovi_message_queue_get_count(queue), 2u);
    int value;
    // Drains the two messages left behind before the queue is freed.
    while(tovi_message_queue_get(queue, &value, 0) == ToviStatusOk) {
    }
    tovi_message_queue_free(queue);
}

TEST(EventLoop, OnceSubscriptionIsGoneDuringItsCallbackAndMayBeRenewed) {
    // Statics, because the nested callbacks must convert to plain function pointers and so cannot
    // capture.
    static ToviEventLoop* current;
    static ToviMessageQueue* queue;
    static std::vector<std::string>* events;
    queue = tovi_message_queue_alloc(4, sizeof(int));
    put_ints(queue, 2);
    LoopScript script;
    events = &script.events;
    script.setup = [&](ToviEventLoop* loop) {
        current = loop;
        tovi_event_loop_subscribe_message_queue(
            loop, queue,
            static_cast<ToviEventLoopEvent>(ToviEventLoopEventIn | ToviEventLoopEventFlagOnce),
            [](void* object, void*) {
                int value;
                tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &value, 0);
                // Records whether the once-subscription still exists inside its own callback; the
                // test expects "gone".
                events->push_back(tovi_event_loop_is_subscribed(current, queue) ? "still" : "gone");
                // Renewed as a plain subscription, which takes the second message.
                tovi_event_loop_subscribe_message_queue(
                    current, queue, ToviEventLoopEventIn,
                    [](void* o, void*) {
                        int v;
                        tovi_message_queue_get(static_cast<ToviMessageQueue*>(o), &v, 0);
                        events->push_back("renewed" + std::to_string(v));
                        // Stops after the renewed subscription has taken the second message.
                        tovi_event_loop_stop(current);
                    },
                    nullptr);
            },
            nullptr);
    };
    // Removes the renewed plain subscription, which is still in place when the loop stops.
    script.teardown = [&](ToviEventLoop* loop) { tovi_event_loop_unsubscribe(loop, queue); };
    run_loop(script);
    // The value 1 is the second message put by put_ints.
    EXPECT_EQ(script.events, (std::vector<std::string>{"gone", "renewed1"}));
    tovi_message_queue_free(queue);
}

TEST(EventLoop, CallbackMayUnsubscribeAndFreeItsOwnObject) {
    static ToviEventLoop* current;
    // Capacity 2, filled by the two puts below.
    auto* queue = tovi_message_queue_alloc(2, sizeof(int));
    put_ints(queue, 2);
    LoopScript script;
    script.setup = [&](ToviEventLoop* loop) {
        current = loop;
        tovi_event_loop_subscribe_message_queue(
            loop, queue, ToviEventLoopEventIn,
            [](void* object, void*) {
                auto* q = static_cast<ToviMessageQueue*>(object);
                int value;
                while(tovi_message_queue_get(q, &value, 0) == ToviStatusOk) {
                }
                // Regression: the loop asked the freed object for its level.
                put_ints(q, 1);
                // The queue is unsubscribed before it is freed, and that order is required: the
                // death test shows that freeing a queue still subscribed crashes.
                tovi_event_loop_unsubscribe(current, q);
                // Takes the one message again so the queue is empty when it is freed.
                tovi_message_queue_get(q, &value, 0);
                tovi_message_queue_free(q);
                tovi_event_loop_stop(current);
            },
            nullptr);
    };
    run_loop(script);
    // The loop was stopped by the callback, not by the guard.
    EXPECT_FALSE(script.guard_fired);
}

TEST(EventLoop, PendingCallbacksRunOldestFirstIncludingOnesTheyAdd) {
    static ToviEventLoop* current;
    static std::vector<std::string>* events;
    LoopScript script;
    events = &script.events;
    script.setup = [&](ToviEventLoop* loop) {
        current = loop;
        // Pended callbacks run oldest first. "first" pends "added" while it runs, and "added" goes
        // behind "second", which was already waiting, giving first, second, added.
        tovi_event_loop_pend_callback(
            loop,
            [](void*) {
                events->push_back("first");
                tovi_event_loop_pend_callback(
                    current,
                    [](void*) {
                        events->push_back("added");
                        // Only the last callback stops the loop, so all three have run.
                        tovi_event_loop_stop(current);
                    },
                    nullptr);
            },
            nullptr);
        tovi_event_loop_pend_callback(
            loop, [](void*) { events->push_back("second"); }, nullptr);
    };
    run_loop(script);
    EXPECT_EQ(script.events, (std::vector<std::string>{"first", "second", "added"}));
}

TEST(EventLoop, CustomBitsFromTwoThreadsArriveAsOneCallback) {
    static ToviEventLoop* current;
    static std::vector<uint32_t> delivered;
    // The static vector keeps its contents from earlier runs of this test, so it is cleared first.
    delivered.clear();
    LoopScript script;
    script.setup = [&](ToviEventLoop* loop) {
        current = loop;
        // Two host threads set bits 0x1 and 0x4 and are joined before the callback is installed.
        std::thread first([loop] { tovi_event_loop_set_custom_event(loop, 0x1); });
        std::thread second([loop] { tovi_event_loop_set_custom_event(loop, 0x4); });
        first.join();
        second.join();
        // The callback comes after the bits: they are delivered all the same.
        tovi_event_loop_set_custom_event_callback(
            loop,
            [](uint32_t events, void*) {
                delivered.push_back(events);
                tovi_event_loop_stop(current);
            },
            nullptr);
    };
    run_loop(script);
    // The bits are combined: one delivery of 0x1 | 0x4 = 0x5, not two calls.
    EXPECT_EQ(delivered, std::vector<uint32_t>{0x5});
}

TEST(EventLoop, ExitSignalStopsALoopWithoutItsOwnSignalCallback) {
    std::atomic<bool> running{false};
    ToviThread* thread = tovi_thread_alloc_ex(
        "Looper", 4096,
        [](void* context) -> int32_t {
            ToviEventLoop* loop = tovi_event_loop_alloc();
            // Tells the test thread that the loop exists.
            static_cast<std::atomic<bool>*>(context)->store(true);
            // Nothing here calls stop; only the exit signal ends this run.
            tovi_event_loop_run(loop);
            // The loop's own signal callback is gone again.
            bool removed = tovi_thread_get_signal_callback(tovi_thread_get_current()) == nullptr;
            tovi_event_loop_free(loop);
            // Returns 7 only if leaving run removed the signal callback that the loop had
            // installed.
            return removed ? 7 : 0;
        },
        &running);
    tovi_thread_start(thread);
    // Waits until the loop is allocated, then five more ticks give the thread time to enter run.
    while(!running)
        tovi_delay_tick(1);
    tovi_delay_tick(5);
    // A custom signal is not taken by the loop and returns false; the exit signal is taken and
    // ends run.
    EXPECT_FALSE(tovi_thread_signal(thread, ToviSignalCustom, nullptr));
    EXPECT_TRUE(tovi_thread_signal(thread, ToviSignalExit, nullptr));
    tovi_thread_join(thread);
    EXPECT_EQ(tovi_thread_get_return_code(thread), 7);
    tovi_thread_free(thread);
}

TEST(EventLoop, StreamBufferBelowTheTriggerLevelDoesNotWakeTheLoop) {
    static ToviStreamBuffer* buffer;
    static std::vector<std::string>* events;
    // Buffer of 16 bytes with a trigger level of 4.
    buffer = tovi_stream_buffer_alloc(16, 4);
    LoopScript script;
    events = &script.events;
    // 300 ticks leaves room for the writer's two rounds 50 ticks apart.
    script.guard_ticks = 300;
    script.setup = [&](ToviEventLoop* loop) {
        static ToviEventLoop* current;
        current = loop;
        tovi_event_loop_subscribe_stream_buffer(
            loop, buffer,
            static_cast<ToviEventLoopEvent>(ToviEventLoopEventIn | ToviEventLoopEventFlagEdge),
            [](void* object, void*) {
                char data[8];
                // A zero timeout with room for 8 bytes reads all 4 bytes that are waiting.
                size_t n = tovi_stream_buffer_receive(static_cast<ToviStreamBuffer*>(object), data,
                                                      sizeof(data), 0);
                events->push_back("read " + std::to_string(n) + " at " +
                                  std::to_string(tovi_get_tick()));
                tovi_event_loop_stop(current);
            },
            nullptr);
        ToviEventLoopTimer* writer = tovi_event_loop_timer_alloc(
            loop,
            [](void*) {
                // The first round sends 3 bytes, below the trigger level, so no callback; the
                // second sends 1 more, the level reaches 4 and the edge subscription fires once.
                static int round = 0;
                tovi_stream_buffer_send(buffer, "abc", round++ == 0 ? 3 : 1, 0);
                events->push_back("sent");
            },
            ToviEventLoopTimerTypePeriodic, nullptr);
        tovi_event_loop_timer_start(writer, 50);
        static ToviEventLoopTimer* keep;
        keep = writer;
        // Replacing teardown inside setup works because loop_body calls it only after run returns;
        // the timer is reached through the static keep, since this lambda captures nothing.
        script.teardown = [](ToviEventLoop* l) {
            tovi_event_loop_unsubscribe(l, buffer);
            tovi_event_loop_timer_free(keep);
        };
    };
    run_loop(script);
    ASSERT_EQ(script.events.size(), 3u);
    EXPECT_EQ(script.events[0], "sent");
    EXPECT_EQ(script.events[1], "sent");
    // Only the prefix is checked, because the tick in the text varies.
    EXPECT_TRUE(script.events[2].starts_with("read 4")) << script.events[2];
    tovi_stream_buffer_free(buffer);
}

// Loop timers and the tick

struct Fire {
    std::string name;
    // The tick at which the callback ran, or ticks since record.start where a test sets start.
    uint32_t tick;
};

// Shared by the timer tests through statics: start is set by a busy callback, fires collects each
// call and loop lets a callback stop the loop.
struct TimerRecord {
    uint32_t start = 0;
    std::vector<Fire> fires;
    ToviEventLoop* loop = nullptr;
};

TEST(EventLoopTimer, OneShotsStartedTogetherFireInStartOrderInConsecutivePasses) {
    static TimerRecord record;
    // Resets the static record left by an earlier run.
    record = {};
    static ToviEventLoopTimer* timers[3];
    LoopScript script;
    script.setup = [&](ToviEventLoop* loop) {
        record.loop = loop;
        const char* names[3] = {"first", "second", "third"};
        for(int i = 0; i < 3; i++) {
            timers[i] = tovi_event_loop_timer_alloc(
                loop,
                [](void* context) {
                    record.fires.push_back({static_cast<const char*>(context), tovi_get_tick()});
                    if(record.fires.size() == 3) tovi_event_loop_stop(record.loop);
                },
                ToviEventLoopTimerTypeOnce, const_cast<char*>(names[i]));
            // All three are started with the same 20-tick interval, and they fire in start order.
            tovi_event_loop_timer_start(timers[i], 20);
        }
    };
    script.teardown = [](ToviEventLoop*) {
        for(auto* timer : timers)
            tovi_event_loop_timer_free(timer);
    };
    run_loop(script);
    ASSERT_EQ(record.fires.size(), 3u);
    EXPECT_EQ(record.fires[0].name, "first");
    EXPECT_EQ(record.fires[1].name, "second");
    EXPECT_EQ(record.fires[2].name, "third");
}

TEST(EventLoopTimer, PeriodicTimerOfABlockedLoopFiresOnceAndKeepsItsPhase) {
    static TimerRecord record;
    record = {};
    static ToviEventLoopTimer* periodic;
    LoopScript script;
    script.setup = [&](ToviEventLoop* loop) {
        record.loop = loop;
        periodic = tovi_event_loop_timer_alloc(
            loop,
            [](void*) {
                // Ticks are stored relative to the start of the busy period.
                record.fires.push_back({"tick", tovi_get_tick() - record.start});
                if(record.fires.size() == 2) tovi_event_loop_stop(record.loop);
            },
            ToviEventLoopTimerTypePeriodic, nullptr);
        tovi_event_loop_timer_start(periodic, 100);
        // The loop is busy for 350 ticks right after the timer starts.
        tovi_event_loop_pend_callback(
            loop,
            [](void*) {
                record.start = tovi_get_tick();
                // Blocks the loop thread for 350 ticks, so the periodic timer's due times at 100,
                // 200 and 300 all pass during the delay.
                tovi_delay_tick(350);
            },
            nullptr);
    };
    script.teardown = [](ToviEventLoop*) { tovi_event_loop_timer_free(periodic); };
    run_loop(script);
    ASSERT_EQ(record.fires.size(), 2u);
    // The first fire comes once the loop is free again.
    EXPECT_GE(record.fires[0].tick, 350u);
    // Missed periods are skipped, not fired one after the other... (the
    // timer started up to a tick before `start` was read)
    EXPECT_GE(record.fires[1].tick, 399u);
    // ...and the phase is kept: the next fire is on the 100-tick grid, sooner
    // than a whole period after the late one.
    EXPECT_LT(record.fires[1].tick, record.fires[0].tick + 100);
}

TEST(EventLoopTimer, NewIntervalIsSeenOnlyOnceTheLoopAppliedIt) {
    static std::vector<uint32_t> seen;
    seen.clear();
    static ToviEventLoopTimer* timer;
    static ToviEventLoop* current;
    LoopScript script;
    script.setup = [&](ToviEventLoop* loop) {
        current = loop;
        timer = tovi_event_loop_timer_alloc(
            loop, [](void*) {}, ToviEventLoopTimerTypeOnce, nullptr);
        tovi_event_loop_timer_start(timer, 100);
        // Reads 0: the start is only a request until the loop applies it.
        seen.push_back(tovi_event_loop_timer_get_interval(timer));
        tovi_event_loop_pend_callback(
            loop,
            [](void*) {
                // Reads 100 here: the loop has applied the first start before running pended
                // callbacks.
                seen.push_back(tovi_event_loop_timer_get_interval(timer));
                tovi_event_loop_timer_start(timer, 200);
                // Still 100: the new start of 200 is only requested.
                seen.push_back(tovi_event_loop_timer_get_interval(timer));
                // The next pass applies the request before custom events.
                tovi_event_loop_set_custom_event(current, 1);
            },
            nullptr);
        tovi_event_loop_set_custom_event_callback(
            loop,
            [](uint32_t, void*) {
                seen.push_back(tovi_event_loop_timer_get_interval(timer));
                tovi_event_loop_stop(current);
            },
            nullptr);
    };
    script.teardown = [](ToviEventLoop*) { tovi_event_loop_timer_free(timer); };
    run_loop(script);
    // Requests are applied in the pass after they were made.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 100, 100, 200}));
}

TEST(EventLoopTick, LateLoopCatchesUpOneTickPerPass) {
    static TimerRecord record;
    record = {};
    LoopScript script;
    script.setup = [&](ToviEventLoop* loop) {
        record.loop = loop;
        // Loop tick every 10 ticks; the pended callback then blocks the loop for 35.
        tovi_event_loop_tick_set(
            loop, 10,
            [](void*) {
                record.fires.push_back({"tick", tovi_get_tick() - record.start});
                if(record.fires.size() == 4) tovi_event_loop_stop(record.loop);
            },
            nullptr);
        tovi_event_loop_pend_callback(
            loop,
            [](void*) {
                record.start = tovi_get_tick();
                // The loop's tick was due about 10, 20 and 30 ticks into this delay.
                tovi_delay_tick(35);
            },
            nullptr);
    };
    run_loop(script);
    ASSERT_EQ(record.fires.size(), 4u);
    // Three ticks were due during the 35 ticks of delay: they come faster
    // than the tick's own rate, one per pass.
    EXPECT_LT(record.fires[2].tick - record.fires[0].tick, 10u);
    // The tick's period began up to a tick before `start` was read.
    EXPECT_GE(record.fires[3].tick, 39u);
}

TEST(EventLoopDeathTest, MisuseStopsTheSystem) {
    // Runs body in an "Owner" kernel thread with a fresh loop; each case below must crash.
    auto in_loop_thread = [](void (*body)(ToviEventLoop*)) {
        // Static, because the thread's lambda must convert to a function pointer and cannot
        // capture body.
        static void (*run)(ToviEventLoop*);
        run = body;
        ToviThread* thread = tovi_thread_alloc_ex(
            "Owner", 4096,
            [](void*) -> int32_t {
                run(tovi_event_loop_alloc());
                return 0;
            },
            nullptr);
        tovi_thread_start(thread);
        tovi_thread_join(thread);
    };
    static auto noop = [](void*, void*) {};
    // Subscribing one queue to one loop twice, even for another direction, crashes.
    EXPECT_CRASH(in_loop_thread([](ToviEventLoop* loop) {
                     ToviMessageQueue* queue = tovi_message_queue_alloc(1, 4);
                     tovi_event_loop_subscribe_message_queue(loop, queue, ToviEventLoopEventIn,
                                                             noop, nullptr);
                     tovi_event_loop_subscribe_message_queue(loop, queue, ToviEventLoopEventOut,
                                                             noop, nullptr);
                 }),
                 "\\[Owner\\] tovi_check failed");
    // Freeing a queue that is still subscribed crashes.
    EXPECT_CRASH(in_loop_thread([](ToviEventLoop* loop) {
                     ToviMessageQueue* queue = tovi_message_queue_alloc(1, 4);
                     tovi_event_loop_subscribe_message_queue(loop, queue, ToviEventLoopEventIn,
                                                             noop, nullptr);
                     tovi_message_queue_free(queue);
                 }),
                 "tovi_check failed");
    // Unsubscribing an object that was never subscribed crashes.
    EXPECT_CRASH(in_loop_thread([](ToviEventLoop* loop) {
                     int not_subscribed = 0;
                     tovi_event_loop_unsubscribe(loop, &not_subscribed);
                 }),
                 "tovi_check failed");
    // Freeing a loop while one of its timers is running crashes.
    EXPECT_CRASH(in_loop_thread([](ToviEventLoop* loop) {
                     ToviEventLoopTimer* timer = tovi_event_loop_timer_alloc(
                         loop, [](void*) {}, ToviEventLoopTimerTypeOnce, nullptr);
                     tovi_event_loop_timer_start(timer, 100);
                     tovi_event_loop_free(loop);
                 }),
                 "tovi_check failed");
    // Starting a timer after it was freed crashes.
    EXPECT_CRASH(in_loop_thread([](ToviEventLoop* loop) {
                     ToviEventLoopTimer* timer = tovi_event_loop_timer_alloc(
                         loop, [](void*) {}, ToviEventLoopTimerTypeOnce, nullptr);
                     tovi_event_loop_timer_free(timer);
                     tovi_event_loop_timer_start(timer, 1);
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(in_loop_thread([](ToviEventLoop* loop) {
                     // Another thread may not configure the loop.
                     std::thread other([loop] {
                         tovi_event_loop_pend_callback(
                             loop, [](void*) {}, nullptr);
                     });
                     other.join();
                 }),
                 "\\[main\\] tovi_check failed");
    EXPECT_CRASH(in_loop_thread([](ToviEventLoop* first) {
                     // Two loops may not watch one object in the same direction.
                     ToviMessageQueue* queue = tovi_message_queue_alloc(1, 4);
                     tovi_event_loop_subscribe_message_queue(first, queue, ToviEventLoopEventIn,
                                                             noop, nullptr);
                     // A second loop in the same thread may watch the queue, but not in the
                     // direction the first loop already watches.
                     ToviEventLoop* second = tovi_event_loop_alloc();
                     tovi_event_loop_subscribe_message_queue(second, queue, ToviEventLoopEventIn,
                                                             noop, nullptr);
                 }),
                 "tovi_check failed");
}
