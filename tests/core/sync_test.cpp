/*
 * Tests the kernel's synchronization objects: message queues, mutexes, semaphores, event flags,
 * API locks, stream buffers, timers and critical sections. Each is driven from the test main task,
 * from short-lived ToviThreads and from a simulated interrupt context. in_interrupt and in_thread
 * run a body in another context and join before returning, so captured locals stay valid and
 * results can be checked straight after. One parameterized suite puts five blocking operations
 * through the same timeout contract: timeout zero fails at once with ErrorResource, and a non-zero
 * timeout fails with ErrorTimeout only after that many ticks. The death tests check that misuse
 * stops the system with a tovi_check failure naming the context that misused it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "host_kernel.h"
#include "test_runtime.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/event_flag.h"
#include "tovi/core/kernel.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/mutex.h"
#include "tovi/core/semaphore.h"
#include "tovi/core/stream_buffer.h"
#include "tovi/core/thread.h"
#include "tovi/core/thread_list.h"
#include "tovi/core/timer.h"

namespace {

// Runs `body` in a host thread that handles an interrupt meanwhile.
void in_interrupt(const std::function<void()>& body) {
    // The body runs on a separate host thread inside a HostIsrScope, so kernel calls in it see
    // interrupt context; the 40 reappears as the "[ISR 40]" prefix of crash messages checked
    // below.
    std::thread isr([&] {
        HostIsrScope scope(40);
        body();
    });
    // Joining before returning keeps references captured by `body` valid and makes its effects
    // visible to the caller.
    isr.join();
}

// Runs `body` in a ToviThread and waits for it.
void in_thread(std::function<void()> body) {
    // `body` is taken by value and its address becomes the context; it outlives the thread because
    // join returns before this frame ends.
    ToviThread* thread = tovi_thread_alloc_ex(
        "Other", 2048,
        [](void* context) -> int32_t {
            (*static_cast<std::function<void()>*>(context))();
            return 0;
        },
        &body);
    tovi_thread_start(thread);
    // Join must come before free, since the thread reads `body` through the context pointer until
    // it returns.
    tovi_thread_join(thread);
    tovi_thread_free(thread);
}

// One timed operation that cannot succeed, and its clean-up.
struct TimedCase {
    const char* name;
    // Builds the object already in a state where `attempt` cannot succeed; it is returned
    // type-erased so one test body serves every case.
    std::function<void*()> make;
    std::function<ToviStatus(void*, ToviWait)> attempt;
    std::function<void(void*)> destroy;
};

class TimedOperation : public testing::TestWithParam<TimedCase> {};

ToviMessageQueue* full_queue() {
    // One slot, filled at once with 7, so any further put finds no room.
    ToviMessageQueue* queue = tovi_message_queue_alloc(1, sizeof(int));
    int value = 7;
    EXPECT_EQ(tovi_message_queue_put(queue, &value, 0), ToviStatusOk);
    return queue;
}

// Adapts tovi_event_flag_wait to the TimedCase signature: its two error codes become the matching
// ToviStatus, and any other result, which is a flag mask, counts as success.
ToviStatus flag_wait_status(void* flag, ToviWait timeout) {
    uint32_t result =
        tovi_event_flag_wait(static_cast<ToviEventFlag*>(flag), 0x1, ToviFlagWaitAny, timeout);
    if(result == ToviFlagErrorResource) return ToviStatusErrorResource;
    if(result == ToviFlagErrorTimeout) return ToviStatusErrorTimeout;
    return ToviStatusOk;
}

// Waits until the thread named `name` waits in the kernel.
void wait_until_blocked(const char* name) {
    ToviThreadList* list = tovi_thread_list_alloc();
    // Polls once per tick, re-enumerating into the same list until an entry has the given name and
    // the kernel state "Blocked"; it returns only then, so the caller knows the thread is parked
    // in a kernel wait.
    for(bool blocked = false; !blocked; tovi_delay_tick(1)) {
        tovi_thread_enumerate(list);
        for(size_t i = 0; i < tovi_thread_list_size(list); i++) {
            ToviThreadListItem* item = tovi_thread_list_get_at(list, i);
            // `blocked ||` keeps a match found earlier in the list from being overwritten by later
            // entries.
            blocked =
                blocked || (strcmp(item->name, name) == 0 && strcmp(item->state, "Blocked") == 0);
        }
    }
    tovi_thread_list_free(list);
}

}  // namespace

TEST_P(TimedOperation, TimeoutZeroIsResourceAndNonZeroIsTimeoutAfterWaiting) {
    const TimedCase& c = GetParam();
    void* object = c.make();
    // Timeout zero must not wait: it reports ErrorResource immediately.
    EXPECT_EQ(c.attempt(object, 0), ToviStatusErrorResource);
    uint32_t start = tovi_get_tick();
    // A 10-tick timeout reports ErrorTimeout instead, and only after at least 10 ticks; the
    // unsigned difference stays right even if the tick counter wraps.
    EXPECT_EQ(c.attempt(object, 10), ToviStatusErrorTimeout);
    EXPECT_GE(tovi_get_tick() - start, 10u);
    c.destroy(object);
}

// Each case's name becomes the test-name suffix through the generator on the last line.
INSTANTIATE_TEST_SUITE_P(
    Objects,
    TimedOperation,
    testing::Values(
        TimedCase{"QueuePutWhenFull", [] { return static_cast<void*>(full_queue()); },
                  [](void* q, ToviWait t) {
                      int value = 1;
                      // The only slot already holds 7, so this put has no room.
                      return tovi_message_queue_put(static_cast<ToviMessageQueue*>(q), &value, t);
                  },
                  [](void* q) {
                      int value;
                      // Drains the stored 7 so the queue is empty when it is freed.
                      tovi_message_queue_get(static_cast<ToviMessageQueue*>(q), &value, 0);
                      tovi_message_queue_free(static_cast<ToviMessageQueue*>(q));
                  }},
        TimedCase{"QueueGetWhenEmpty",
                  [] { return static_cast<void*>(tovi_message_queue_alloc(2, sizeof(int))); },
                  [](void* q, ToviWait t) {
                      // Two empty slots: nothing was ever put, so get has nothing to take.
                      int value;
                      return tovi_message_queue_get(static_cast<ToviMessageQueue*>(q), &value, t);
                  },
                  [](void* q) { tovi_message_queue_free(static_cast<ToviMessageQueue*>(q)); }},
        TimedCase{"SemaphoreAcquireAtZero",
                  [] { return static_cast<void*>(tovi_semaphore_alloc(3, 0)); },
                  [](void* s, ToviWait t) {
                      // Maximum 3, initial count 0, so there is nothing to acquire.
                      return tovi_semaphore_acquire(static_cast<ToviSemaphore*>(s), t);
                  },
                  [](void* s) { tovi_semaphore_free(static_cast<ToviSemaphore*>(s)); }},
        TimedCase{"EventFlagWaitForAMissingBit",
                  [] { return static_cast<void*>(tovi_event_flag_alloc()); }, flag_wait_status,
                  [](void* f) { tovi_event_flag_free(static_cast<ToviEventFlag*>(f)); }},
        TimedCase{
            "MutexHeldByAnotherThread",
            [] {
                // The other thread takes the mutex and ends without releasing it, so the main
                // thread is not the owner and cannot acquire it.
                ToviMutex* mutex = tovi_mutex_alloc(ToviMutexTypeNormal);
                in_thread([mutex] { EXPECT_EQ(tovi_mutex_acquire(mutex, 0), ToviStatusOk); });
                return static_cast<void*>(mutex);
            },
            [](void* m, ToviWait t) { return tovi_mutex_acquire(static_cast<ToviMutex*>(m), t); },
            [](void* m) { tovi_mutex_free(static_cast<ToviMutex*>(m)); }}),
    [](const testing::TestParamInfo<TimedCase>& info) { return info.param.name; });

TEST(MessageQueue, CopiesMessagesInOrderAndCountsSlots) {
    // A 16-byte record copied by value; text holds up to 11 characters plus the terminator.
    struct Message {
        uint32_t id;
        char text[12];
    };
    ToviMessageQueue* queue = tovi_message_queue_alloc(3, sizeof(Message));
    for(uint32_t id = 1; id <= 3; id++) {
        Message message{id, {}};
        snprintf(message.text, sizeof(message.text), "m%u", id);
        ASSERT_EQ(tovi_message_queue_put(queue, &message, 0), ToviStatusOk);
    }
    // With all three slots filled, count is 3 and space is 0.
    EXPECT_EQ(tovi_message_queue_get_count(queue), 3u);
    EXPECT_EQ(tovi_message_queue_get_space(queue), 0u);
    // Messages come back in put order, ids 1 to 3, with their text intact even though each put's
    // local is gone, so whole records are copied in.
    for(uint32_t id = 1; id <= 3; id++) {
        Message message{};
        ASSERT_EQ(tovi_message_queue_get(queue, &message, 0), ToviStatusOk);
        EXPECT_EQ(message.id, id);
        EXPECT_EQ(std::string(message.text), "m" + std::to_string(id));
    }
    // A null buffer is a parameter error for both put and get, with timeout zero and an empty
    // queue.
    EXPECT_EQ(tovi_message_queue_put(queue, nullptr, 0), ToviStatusErrorParameter);
    EXPECT_EQ(tovi_message_queue_get(queue, nullptr, 0), ToviStatusErrorParameter);
    tovi_message_queue_free(queue);
}

TEST(MessageQueue, InterruptsMayOnlyUseTimeoutZero) {
    ToviMessageQueue* queue = tovi_message_queue_alloc(1, sizeof(int));
    in_interrupt([queue] {
        int value = 5;
        // Inside an interrupt a non-zero timeout is a parameter error, not a wait.
        EXPECT_EQ(tovi_message_queue_put(queue, &value, 10), ToviStatusErrorParameter);
        EXPECT_EQ(tovi_message_queue_put(queue, &value, 0), ToviStatusOk);
        EXPECT_EQ(tovi_message_queue_get_count(queue), 1u);
    });
    int value = 0;
    // The value put from interrupt context is read back here by the main task.
    EXPECT_EQ(tovi_message_queue_get(queue, &value, 0), ToviStatusOk);
    EXPECT_EQ(value, 5);
    tovi_message_queue_free(queue);
}

TEST(Mutex, OwnerNestingAndReleaseRules) {
    ToviMutex* recursive = tovi_mutex_alloc(ToviMutexTypeRecursive);
    // Releasing a mutex nobody holds answers ErrorResource.
    EXPECT_EQ(tovi_mutex_release(recursive), ToviStatusErrorResource);
    EXPECT_EQ(tovi_mutex_acquire(recursive, 0), ToviStatusOk);
    // A recursive mutex lets its owner acquire again; the nesting depth is now 2.
    EXPECT_EQ(tovi_mutex_acquire(recursive, 0), ToviStatusOk);
    EXPECT_EQ(tovi_mutex_get_owner(recursive), tovi_thread_get_current_id());
    ToviThreadId self = tovi_thread_get_current_id();
    in_interrupt([recursive, self] {
        // In interrupt context both calls fail with ErrorISR and leave the owner unchanged.
        EXPECT_EQ(tovi_mutex_acquire(recursive, 0), ToviStatusErrorISR);
        EXPECT_EQ(tovi_mutex_release(recursive), ToviStatusErrorISR);
        EXPECT_EQ(tovi_mutex_get_owner(recursive), self);
    });
    EXPECT_EQ(tovi_mutex_release(recursive), ToviStatusOk);
    // Two releases match the two acquires; only the last one clears the owner.
    EXPECT_EQ(tovi_mutex_release(recursive), ToviStatusOk);
    EXPECT_EQ(tovi_mutex_get_owner(recursive), nullptr);
    tovi_mutex_free(recursive);

    ToviMutex* normal = tovi_mutex_alloc(ToviMutexTypeNormal);
    EXPECT_EQ(tovi_mutex_acquire(normal, 0), ToviStatusOk);
    // A normal mutex does not nest: the owner's second try with timeout zero fails.
    EXPECT_EQ(tovi_mutex_acquire(normal, 0), ToviStatusErrorResource);
    EXPECT_EQ(tovi_mutex_release(normal), ToviStatusOk);
    tovi_mutex_free(normal);
}

TEST(Semaphore, CountsBetweenZeroAndTheMaximum) {
    ToviSemaphore* binary = tovi_semaphore_alloc(1, 1);
    EXPECT_EQ(tovi_semaphore_acquire(binary, 0), ToviStatusOk);
    EXPECT_EQ(tovi_semaphore_acquire(binary, 0), ToviStatusErrorResource);
    EXPECT_EQ(tovi_semaphore_release(binary), ToviStatusOk);
    // Releasing at the maximum count of 1 fails instead of raising it to 2.
    EXPECT_EQ(tovi_semaphore_release(binary), ToviStatusErrorResource);
    tovi_semaphore_free(binary);

    ToviSemaphore* counting = tovi_semaphore_alloc(3, 0);
    // Space is maximum minus count: 3 - 0 = 3.
    EXPECT_EQ(tovi_semaphore_get_space(counting), 3u);
    in_interrupt([counting] {
        // Release is allowed in an interrupt; acquire there may only use timeout zero.
        EXPECT_EQ(tovi_semaphore_release(counting), ToviStatusOk);
        EXPECT_EQ(tovi_semaphore_acquire(counting, 5), ToviStatusErrorParameter);
    });
    EXPECT_EQ(tovi_semaphore_get_count(counting), 1u);
    // The interrupt's release left a count of 1, so this returns without waiting.
    EXPECT_EQ(tovi_semaphore_acquire(counting, ToviWaitForever), ToviStatusOk);
    tovi_semaphore_free(counting);
}

TEST(EventFlag, SetClearAndWaitAnswerTheBits) {
    ToviEventFlag* flag = tovi_event_flag_alloc();
    // Set answers the bits after setting: 0 | 0x5 = 0x5, then 0x5 | 0xFFFFFF = 0xFFFFFF, the
    // highest mask accepted, since the death test shows 0x1000000 is refused.
    EXPECT_EQ(tovi_event_flag_set(flag, 0x5), 0x5u);
    EXPECT_EQ(tovi_event_flag_set(flag, 0xFFFFFF), 0xFFFFFFu);
    // Clear answers the bits before clearing; 0xFFFFFF without 0xFFFFF0 leaves 0xF.
    EXPECT_EQ(tovi_event_flag_clear(flag, 0xFFFFF0), 0xFFFFFFu);
    EXPECT_EQ(tovi_event_flag_get(flag), 0xFu);
    // Wait answers the bits as they were, 0xF, then clears the waited bits 0x3, leaving 0xC.
    EXPECT_EQ(tovi_event_flag_wait(flag, 0x3, ToviFlagWaitAll, 0), 0xFu);
    EXPECT_EQ(tovi_event_flag_get(flag), 0xCu);
    // With NoClear the waited bit 0x4 stays set.
    EXPECT_EQ(tovi_event_flag_wait(flag, 0x4, ToviFlagWaitAny | ToviFlagNoClear, 0), 0xCu);
    EXPECT_EQ(tovi_event_flag_get(flag), 0xCu);
    // 0x18 needs bits 0x8 and 0x10; 0x10 is missing, so WaitAll with timeout zero gives
    // ErrorResource.
    EXPECT_EQ(tovi_event_flag_wait(flag, 0x18, ToviFlagWaitAll, 0), ToviFlagErrorResource);
    tovi_event_flag_free(flag);
}

TEST(EventFlag, InterruptsDeferSettingToTheTimerThread) {
    ToviEventFlag* flag = tovi_event_flag_alloc();
    // From an interrupt, set answers the requested bits but the flag changes later, so the main
    // task waits up to 1000 ticks for 0x2 instead of reading it.
    in_interrupt([flag] { EXPECT_EQ(tovi_event_flag_set(flag, 0x2), 0x2u); });
    EXPECT_EQ(tovi_event_flag_wait(flag, 0x2, ToviFlagWaitAny, 1000), 0x2u);
    tovi_event_flag_set(flag, 0x9);
    // An interrupt clear answers the current bits, 0x9, before the clear has happened.
    in_interrupt([flag] { EXPECT_EQ(tovi_event_flag_clear(flag, 0x1), 0x9u); });
    // After the flush the deferred clear has taken effect: 0x9 without 0x1 is 0x8.
    tovi_timer_flush();
    EXPECT_EQ(tovi_event_flag_get(flag), 0x8u);
    tovi_event_flag_free(flag);
}

TEST(ApiLock, RequesterWaitsForTheAnswerWrittenIntoItsFrame) {
    // Put into the queue by value; `answer` points into the requester's frame, which stays alive
    // because the requester blocks until the lock is unlocked.
    struct Request {
        ToviApiLock lock;
        int* answer;
    };
    ToviMessageQueue* queue = tovi_message_queue_alloc(1, sizeof(Request));
    ToviThread* service = tovi_thread_alloc_ex(
        "Service", 2048,
        [](void* context) -> int32_t {
            Request request;
            auto* q = static_cast<ToviMessageQueue*>(context);
            tovi_message_queue_get(q, &request, ToviWaitForever);
            // Gives the requester time to reach its wait before the answer is written.
            tovi_delay_tick(5);
            *request.answer = 42;
            // Unlocking only after writing makes the requester see 42 when it wakes.
            tovi_api_lock_unlock(request.lock);
            return 0;
        },
        queue);
    tovi_thread_start(service);
    int answer = 0;
    // The lock starts locked, so the wait below blocks until the service unlocks it.
    Request request{tovi_api_lock_alloc_locked(), &answer};
    ASSERT_EQ(tovi_message_queue_put(queue, &request, ToviWaitForever), ToviStatusOk);
    tovi_api_lock_wait_unlock_and_free(request.lock);
    EXPECT_EQ(answer, 42);
    tovi_thread_join(service);
    tovi_thread_free(service);
    tovi_message_queue_free(queue);
}

TEST(StreamBuffer, ReadsWhatIsThereAndWritesWhatFits) {
    // Capacity 8 bytes, trigger level 1.
    ToviStreamBuffer* buffer = tovi_stream_buffer_alloc(8, 1);
    // Send writes what fits and answers the count, 8 of the 10 bytes; timeout zero means no
    // waiting for room.
    EXPECT_EQ(tovi_stream_buffer_send(buffer, "0123456789", 10, 0), 8u);
    EXPECT_EQ(tovi_stream_buffer_spaces_available(buffer), 0u);
    char data[16] = {};
    EXPECT_EQ(tovi_stream_buffer_receive(buffer, data, 5, 0), 5u);
    EXPECT_STREQ(data, "01234");
    EXPECT_EQ(tovi_stream_buffer_bytes_available(buffer), 3u);
    // 3 bytes remain, so 5 are free and both new bytes fit.
    EXPECT_EQ(tovi_stream_buffer_send(buffer, "ab", 2, 0), 2u);
    memset(data, 0, sizeof(data));
    // Receive answers what is there, 5 bytes, fewer than the 16 asked for, in send order: the 3
    // left over, then the 2 new ones.
    EXPECT_EQ(tovi_stream_buffer_receive(buffer, data, sizeof(data), 0), 5u);
    EXPECT_STREQ(data, "567ab");
    uint32_t start = tovi_get_tick();
    // An empty buffer with timeout 10 answers 0 bytes after at least 10 ticks.
    EXPECT_EQ(tovi_stream_buffer_receive(buffer, data, 1, 10), 0u);
    EXPECT_GE(tovi_get_tick() - start, 10u);
    tovi_stream_buffer_free(buffer);
}

TEST(StreamBuffer, WaitingReaderWakesOnlyAtTheTriggerLevel) {
    // Capacity 16, trigger level 4: a waiting receive needs 4 bytes before it wakes.
    ToviStreamBuffer* buffer = tovi_stream_buffer_alloc(16, 4);
    ToviThread* reader = tovi_thread_alloc_ex(
        "Reader", 2048,
        [](void* context) -> int32_t {
            auto* b = static_cast<ToviStreamBuffer*>(context);
            char data[16];
            // The received byte count becomes the thread's return code.
            return static_cast<int32_t>(tovi_stream_buffer_receive(b, data, sizeof(data), 2000));
        },
        buffer);
    tovi_thread_start(reader);
    // An empty buffer makes the reader wait; one with bytes would not.
    wait_until_blocked("Reader");
    tovi_stream_buffer_send(buffer, "abc", 3, 0);
    // 3 bytes are below the trigger, so the reader must still be waiting 20 ticks later;
    // ToviThreadStateRunning covers a body blocked in the kernel, so it shows the reader has not
    // returned.
    tovi_delay_tick(20);
    EXPECT_EQ(tovi_thread_get_state(reader), ToviThreadStateRunning) << "woke below the trigger";
    // The fourth byte reaches the trigger level, so the reader wakes and takes all 4.
    tovi_stream_buffer_send(buffer, "d", 1, 0);
    tovi_thread_join(reader);
    EXPECT_EQ(tovi_thread_get_return_code(reader), 4);
    tovi_thread_free(reader);
    tovi_stream_buffer_free(buffer);
}

TEST(Timer, CallbacksRunInTheTimerThreadAndNeverAfterFree) {
    // Atomic members, because the callback writes them in the timer's thread while this task reads
    // them.
    struct Count {
        std::atomic<int> calls{0};
        std::atomic<bool> in_timer_thread{false};
    } count;
    ToviTimer* timer = tovi_timer_alloc(
        [](void* context) {
            auto* c = static_cast<Count*>(context);
            // Records whether the callback ran in the task named "Tmr Svc"; each call overwrites
            // the previous answer.
            c->in_timer_thread =
                std::string(tovi_thread_get_name(tovi_thread_get_current_id())) == "Tmr Svc";
            c->calls++;
        },
        ToviTimerTypePeriodic, &count);
    ASSERT_EQ(tovi_timer_start(timer, 1), ToviStatusOk);
    while(count.calls < 5)
        tovi_delay_tick(1);
    EXPECT_TRUE(tovi_timer_is_running(timer));
    // Once free returns no callback may run, so the count read next must hold for 20 more ticks.
    tovi_timer_free(timer);
    int after_free = count.calls;
    tovi_delay_tick(20);
    EXPECT_EQ(count.calls, after_free);
    EXPECT_TRUE(count.in_timer_thread);
}

TEST(Timer, OneShotFiresOnceAndStopCancels) {
    std::atomic<int> calls{0};
    ToviTimer* timer =
        tovi_timer_alloc([](void* context) { (*static_cast<std::atomic<int>*>(context))++; },
                         ToviTimerTypeOnce, &calls);
    // Fires once after 5 ticks; 40 ticks leaves room for a wrongly repeated call to show.
    ASSERT_EQ(tovi_timer_start(timer, 5), ToviStatusOk);
    tovi_delay_tick(40);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(tovi_timer_start(timer, 30), ToviStatusOk);
    // Stopping before the 30 ticks pass cancels the shot, so 60 ticks later there is still only 1
    // call.
    ASSERT_EQ(tovi_timer_stop(timer), ToviStatusOk);
    tovi_delay_tick(60);
    EXPECT_EQ(calls, 1);
    tovi_timer_free(timer);
}

TEST(CriticalSection, NestsAndMasksInterrupts) {
    // Entering masks interrupts, which tovi_kernel_is_irq_or_masked reports.
    TOVI_CRITICAL_ENTER();
    EXPECT_TRUE(tovi_kernel_is_irq_or_masked());
    {
        // The inner entry finds interrupts already masked, so its own __tovi_critical_info records
        // from_isr as true; the braces keep it apart from the outer record.
        TOVI_CRITICAL_ENTER();
        EXPECT_TRUE(__tovi_critical_info.from_isr);
        TOVI_CRITICAL_EXIT();
    }
    // The inner exit does not unmask while the outer section is still open.
    EXPECT_TRUE(tovi_kernel_is_irq_or_masked());
    EXPECT_TRUE(__tovi_critical_info.kernel_running);
    EXPECT_FALSE(__tovi_critical_info.from_isr);
    TOVI_CRITICAL_EXIT();
    // Only the outermost exit unmasks.
    EXPECT_FALSE(tovi_kernel_is_irq_or_masked());
}

TEST(SyncDeathTest, MisuseStopsTheSystem) {
    // Bit 24 lies above the 0xFFFFFF mask that set accepts.
    EXPECT_CRASH(tovi_event_flag_set(tovi_event_flag_alloc(), 0x1000000), "tovi_check failed");
    EXPECT_CRASH(tovi_message_queue_alloc(0, 4), "tovi_check failed");
    // Initial count 2 above maximum 1.
    EXPECT_CRASH(tovi_semaphore_alloc(1, 2), "tovi_check failed");
    EXPECT_CRASH(tovi_mutex_alloc(static_cast<ToviMutexType>(2)), "tovi_check failed");
    // A timer may not be started with ToviWaitForever as its time.
    EXPECT_CRASH(tovi_timer_start(tovi_timer_alloc([](void*) {}, ToviTimerTypeOnce, nullptr),
                                  ToviWaitForever),
                 "tovi_check failed");
    // Allocation in interrupt context is refused and the crash names the interrupt; the brackets
    // are escaped because the expectation is a regular expression.
    EXPECT_CRASH(in_interrupt([] { tovi_message_queue_alloc(1, 1); }),
                 "\\[ISR 40\\] tovi_check failed");
    // Waiting on an event flag in interrupt context stops the system even with timeout zero.
    EXPECT_CRASH(
        {
            ToviEventFlag* flag = tovi_event_flag_alloc();
            in_interrupt([flag] { tovi_event_flag_wait(flag, 1, ToviFlagWaitAny, 0); });
        },
        "tovi_check failed");
    // Releasing a mutex that another thread took stops the system, and the message names the
    // releasing task, TestMain.
    EXPECT_CRASH(
        {
            ToviMutex* mutex = tovi_mutex_alloc(ToviMutexTypeNormal);
            in_thread([mutex] { tovi_mutex_acquire(mutex, 0); });
            tovi_mutex_release(mutex);
        },
        "\\[TestMain\\] tovi_check failed");
}
