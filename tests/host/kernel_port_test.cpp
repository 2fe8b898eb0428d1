/*
 * Checks the host port of the kernel primitives: the timer service task, queues, mutexes, task
 * notification words and the scalable tick clock. Each test calls the port API from the test
 * thread and from extra std::threads, then checks both results and timing in ticks. Counter
 * records how often a timer callback ran and in which task, so the timer tests can check the
 * service task itself. wait_until polls once per tick, which lets a test wait for work done on
 * another thread without a fixed sleep. The clock tests change the global scale, so each one sets
 * it back to 1.0 before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "host_kernel.h"
#include "kernel_port.h"
#include "test_runtime.h"

namespace {

// Fields are atomic because tick runs in the timer service task while the test thread reads them.
struct Counter {
    std::atomic<int> calls{0};
    std::atomic<const PortTask*> task{nullptr};

    static void tick(void* context) {
        auto* self = static_cast<Counter*>(context);
        // The task is stored so the test can check the callback ran in the timer service task and
        // not in the caller.
        self->task = port_task_current();
        self->calls++;
    }
};

// Sleeps until `done` holds, at most `ticks` ticks.
template <typename Predicate>
bool wait_until(Predicate done, uint32_t ticks) {
    // Each round waits one tick; with done still false after `ticks` rounds the result is false,
    // and with `ticks` of 0 done is checked once and nothing waits.
    for(uint32_t waited = 0; !done(); waited++) {
        if(waited >= ticks) return false;
        port_task_delay(1);
    }
    return true;
}

}  // namespace

TEST(HostTimerService, OneShotFiresOnceInTheTimerTask) {
    Counter counter;
    // false makes a one-shot timer; the next test passes true for a periodic one.
    PortTimer* timer = port_timer_create(Counter::tick, &counter, false);
    uint32_t start = port_tick_get();
    ASSERT_TRUE(port_timer_start(timer, 20));
    ASSERT_TRUE(wait_until([&] { return counter.calls > 0; }, 1000));
    // The callback ran no earlier than the 20 ticks asked for.
    EXPECT_GE(port_tick_get() - start, 20u);
    // A further 60 ticks show no second call and the timer no longer active.
    port_task_delay(60);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_FALSE(port_timer_is_active(timer));
    EXPECT_STREQ(port_task_get_name(counter.task), "Tmr Svc");
    EXPECT_EQ(port_task_get_priority(counter.task), PORT_TIMER_SERVICE_PRIORITY);
    ASSERT_TRUE(port_timer_delete(timer));
}

TEST(HostTimerService, PeriodicKeepsFiringUntilStoppedAndRestartMovesTheExpiry) {
    Counter counter;
    PortTimer* timer = port_timer_create(Counter::tick, &counter, true);
    ASSERT_TRUE(port_timer_start(timer, 5));
    ASSERT_TRUE(wait_until([&] { return counter.calls >= 4; }, 1000));
    // After the stop, 10 ticks are let pass for a call already under way; from then on the count
    // must not change during 30 more ticks.
    ASSERT_TRUE(port_timer_stop(timer));
    port_task_delay(10);
    int stopped_at = counter.calls;
    port_task_delay(30);
    EXPECT_EQ(counter.calls, stopped_at);

    // Restarting before the expiry pushes it back.
    counter.calls = 0;
    // Started at tick 0 for 300 and started again at tick 100, the timer's expiry moves to tick
    // 400, so at tick 350 it has not fired, although the first start alone would have fired at
    // 300.
    ASSERT_TRUE(port_timer_start(timer, 300));
    port_task_delay(100);
    ASSERT_TRUE(port_timer_start(timer, 300));
    port_task_delay(250);
    EXPECT_EQ(counter.calls, 0);
    ASSERT_TRUE(wait_until([&] { return counter.calls > 0; }, 1000));
    ASSERT_TRUE(port_timer_delete(timer));
}

TEST(HostTimerService, PendedCallsRunInOrderBehindEarlierCommands) {
    // The string is static because the callback has to be a lambda without captures to be passed
    // as a plain function pointer.
    static std::string order;
    order.clear();
    std::atomic<bool> done{false};
    auto append = [](void* context, uint32_t argument) {
        order.push_back(static_cast<char>(argument));
        // 'c' is pended last, so it is the one that tells the test all three calls have run.
        if(argument == 'c') static_cast<std::atomic<bool>*>(context)->store(true);
    };
    ASSERT_TRUE(port_timer_pend_call(append, &done, 'a'));
    {
        // Interrupt handlers hand work to the timer task the same way.
        HostIsrScope isr(20);
        ASSERT_TRUE(port_timer_pend_call(append, &done, 'b'));
    }
    ASSERT_TRUE(port_timer_pend_call(append, &done, 'c'));
    ASSERT_TRUE(wait_until([&] { return done.load(); }, 1000));
    // "abc" shows the call pended inside the interrupt scope ran in the same order as the two
    // around it.
    EXPECT_EQ(order, "abc");
}

TEST(HostQueue, CopiesItemsInOrderAndTimesOutWhenFullOrEmpty) {
    // Room for two items of a uint32_t each.
    PortQueue* queue = port_queue_create(2, sizeof(uint32_t));
    uint32_t item = 1;
    ASSERT_TRUE(port_queue_send(queue, &item, 0));
    item = 2;
    ASSERT_TRUE(port_queue_send(queue, &item, 0));
    EXPECT_EQ(port_queue_count(queue), 2u);
    EXPECT_EQ(port_queue_spaces(queue), 0u);
    uint32_t start = port_tick_get();
    // On a full queue a send with a timeout of 10 fails, and only after at least 10 ticks.
    EXPECT_FALSE(port_queue_send(queue, &item, 10));
    EXPECT_GE(port_tick_get() - start, 10u);

    uint32_t got = 0;
    ASSERT_TRUE(port_queue_receive(queue, &got, 0));
    EXPECT_EQ(got, 1u);
    ASSERT_TRUE(port_queue_receive(queue, &got, 0));
    EXPECT_EQ(got, 2u);
    // On an empty queue a receive with a timeout of 0 fails at once.
    EXPECT_FALSE(port_queue_receive(queue, &got, 0));

    // A receiver waiting forever wakes for a later send.
    std::thread sender([&] {
        port_task_delay(5);
        uint32_t late = 3;
        port_queue_send(queue, &late, PORT_WAIT_FOREVER);
    });
    // This receive blocks until the sender thread's send, about 5 ticks later.
    ASSERT_TRUE(port_queue_receive(queue, &got, PORT_WAIT_FOREVER));
    EXPECT_EQ(got, 3u);
    sender.join();
    port_queue_delete(queue);
}

TEST(HostMutex, RecursiveNestsNormalDoesNotAndOnlyTheOwnerGives) {
    PortMutex* recursive = port_mutex_create(true);
    ASSERT_TRUE(port_mutex_take(recursive, 0));
    // The second take by the same task nests instead of failing.
    ASSERT_TRUE(port_mutex_take(recursive, 0));
    EXPECT_EQ(port_mutex_get_owner(recursive), port_task_current());
    bool other_got_it = true;
    std::thread other([&] {
        // Another thread can neither take the held mutex with a timeout of 0 nor give it, since it
        // is not the owner.
        other_got_it = port_mutex_take(recursive, 0);
        EXPECT_FALSE(port_mutex_give(recursive));
    });
    other.join();
    EXPECT_FALSE(other_got_it);
    // Two gives undo the two takes; only then is there no owner, and a third give fails.
    EXPECT_TRUE(port_mutex_give(recursive));
    EXPECT_TRUE(port_mutex_give(recursive));
    EXPECT_EQ(port_mutex_get_owner(recursive), nullptr);
    EXPECT_FALSE(port_mutex_give(recursive));
    port_mutex_delete(recursive);

    PortMutex* normal = port_mutex_create(false);
    ASSERT_TRUE(port_mutex_take(normal, 0));
    // A normal mutex does not nest: the owner's second take fails after 5 ticks.
    EXPECT_FALSE(port_mutex_take(normal, 5));
    EXPECT_TRUE(port_mutex_give(normal));
    port_mutex_delete(normal);
}

TEST(HostNotify, WaitSeesBitsSetBeforeAndAfterAndClearsOnExit) {
    PortTask* self = port_task_current();
    // The call returns the word's value before the bits were set, 0 here.
    EXPECT_EQ(port_task_notify_set_bits(self, PORT_NOTIFY_EVENT_LOOP, 0x5), 0u);
    uint32_t value = 0;
    // The wait reports 0x5 and clears only bit 0x1 on exit, which leaves 0x4 in the word.
    ASSERT_TRUE(port_task_notify_wait(PORT_NOTIFY_EVENT_LOOP, 0, 0x1, &value, 0));
    EXPECT_EQ(value, 0x5u);
    // Nothing pending any more: the left-over bit waits for the next set.
    EXPECT_FALSE(port_task_notify_wait(PORT_NOTIFY_EVENT_LOOP, 0, 0, &value, 0));
    std::thread setter([self] {
        port_task_delay(3);
        port_task_notify_set_bits(self, PORT_NOTIFY_EVENT_LOOP, 0x8);
    });
    ASSERT_TRUE(port_task_notify_wait(PORT_NOTIFY_EVENT_LOOP, 0, ~0u, &value, PORT_WAIT_FOREVER));
    // The bit left over, 0x4, and the new bit from the setter thread, 0x8, give 0xC; the exit mask
    // ~0 clears all of them.
    EXPECT_EQ(value, 0xCu);
    setter.join();
    // The two words are independent.
    port_task_notify_set_bits(self, PORT_NOTIFY_THREAD_FLAGS, 0x1);
    EXPECT_FALSE(port_task_notify_wait(PORT_NOTIFY_EVENT_LOOP, 0, 0, &value, 0));
    ASSERT_TRUE(port_task_notify_wait(PORT_NOTIFY_THREAD_FLAGS, 0, ~0u, &value, 0));
}

TEST(HostClock, ScaleKeepsTheTickMonotonic) {
    uint32_t last = port_tick_get();
    // The scale changes up, down and back again, and the tick must never go backwards across a
    // change.
    for(double scale : {1.0, 1000.0, 0.5, 50.0, 1.0}) {
        host_clock_set_scale(scale);
        EXPECT_DOUBLE_EQ(host_clock_get_scale(), scale);
        for(int i = 0; i < 50; i++) {
            uint32_t now = port_tick_get();
            EXPECT_GE(now, last);
            last = now;
        }
    }
    host_clock_set_scale(0);
    // The last scale set was 1.0, so reading 1.0 shows the 0 left it unchanged.
    EXPECT_DOUBLE_EQ(host_clock_get_scale(), 1.0) << "a scale of 0 is refused";
}

// A wait begun at a slow clock ends on time when the clock speeds up: the
// waiter's real deadline follows the new scale.
TEST(HostClock, WaitsFollowAScaleChangeMadeWhileTheyWait) {
    using namespace std::chrono;
    PortQueue* queue = port_queue_create(1, sizeof(int));
    Counter counter;
    PortTimer* timer = port_timer_create(Counter::tick, &counter, false);
    struct Case {
        const char* what;
        std::function<void()> wait;
    };
    // Each case waits 1000 ticks: a delay, a receive on an empty queue that times out, and a
    // one-shot timer.
    const Case cases[] = {
        {"delay", [] { port_task_delay(1000); }},
        {"queue receive",
         [&] {
             int item;
             EXPECT_FALSE(port_queue_receive(queue, &item, 1000));
         }},
        {"timer",
         [&] {
             ASSERT_TRUE(port_timer_start(timer, 1000));
             ASSERT_TRUE(wait_until([&] { return counter.calls > 0; }, 2000));
         }},
    };
    for(const Case& c : cases) {
        // 1000 ticks at 0.01 would take 100 s.
        host_clock_set_scale(0.01);
        // After 100 ms of real time the clock speeds up 1000 times, so the ticks still due take
        // about a second.
        std::thread faster([] {
            std::this_thread::sleep_for(100ms);
            host_clock_set_scale(1000);
        });
        const auto start = steady_clock::now();
        c.wait();
        const auto took = steady_clock::now() - start;
        faster.join();
        host_clock_set_scale(1.0);
        // Under 5 s shows the wait followed the new scale; at the old scale it would have lasted
        // about 100 s.
        EXPECT_LT(took, 5s) << c.what;
    }
    ASSERT_TRUE(port_timer_delete(timer));
    port_queue_delete(queue);
}
