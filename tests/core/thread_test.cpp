/*
 * Tests the ToviThread wrapper and the kernel task services around it: the lifecycle and its state
 * callback, appid inheritance, names, signals, task-local storage, thread flags, the task list,
 * heap tracing and the checks that stop the system on misuse. Most tests run a body in a
 * short-lived thread through run_in_thread or alloc, start, join and free, joining before results
 * are read or the thread is freed. Bodies are capture-less lambdas converted to
 * ToviThreadCallback, so results leave them through static variables or the context pointer. The
 * test main task has no ToviThread of its own, and several expectations depend on that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi/core/thread.h"
#include "tovi/core/thread_list.h"

namespace {

// One observed state change and the task that was current when it was reported.
struct StateChange {
    ToviThreadState state;
    ToviThreadId in_thread;
};

struct StateRecorder {
    std::mutex lock;
    std::vector<StateChange> changes;

    // State callback: appends each change with the current task id, under the mutex because
    // changes are reported from several tasks.
    static void record(ToviThread*, ToviThreadState state, void* context) {
        auto* self = static_cast<StateRecorder*>(context);
        std::lock_guard guard(self->lock);
        self->changes.push_back({state, tovi_thread_get_current_id()});
    }
};

int32_t return_42(void*) {
    return 42;
}

int32_t remember_own_id(void* context) {
    *static_cast<ToviThreadId*>(context) = tovi_thread_get_current_id();
    return 0;
}

// Looks for the task named "Init" in a fresh snapshot and answers nullptr if there is none.
ToviThreadId init_thread_id() {
    ToviThreadList* list = tovi_thread_list_alloc();
    EXPECT_TRUE(tovi_thread_enumerate(list));
    ToviThreadId id = nullptr;
    for(size_t i = 0; i < tovi_thread_list_size(list); i++) {
        ToviThreadListItem* item = tovi_thread_list_get_at(list, i);
        if(strcmp(item->name, "Init") == 0) id = item->thread;
    }
    tovi_thread_list_free(list);
    return id;
}

// Runs `body` in a fresh thread and waits for it.
int32_t run_in_thread(ToviThreadCallback body, void* context, const char* appid = nullptr) {
    // The appid is set before start, as setters need the Stopped state; the return code is read
    // before the thread is freed.
    ToviThread* thread = tovi_thread_alloc_ex("Worker", 2048, body, context);
    if(appid) tovi_thread_set_appid(thread, appid);
    tovi_thread_start(thread);
    tovi_thread_join(thread);
    int32_t result = tovi_thread_get_return_code(thread);
    tovi_thread_free(thread);
    return result;
}

}  // namespace

TEST(ToviThread, JoinGivesTheBodysResultAndTheThreadCanBeFreed) {
    ToviThread* thread = tovi_thread_alloc_ex("Answer", 1024, return_42, nullptr);
    // A new thread starts out Stopped and is Stopped again after join.
    EXPECT_EQ(tovi_thread_get_state(thread), ToviThreadStateStopped);
    tovi_thread_start(thread);
    EXPECT_TRUE(tovi_thread_join(thread));
    EXPECT_EQ(tovi_thread_get_state(thread), ToviThreadStateStopped);
    EXPECT_EQ(tovi_thread_get_return_code(thread), 42);
    tovi_thread_free(thread);
}

TEST(ToviThread, StateCallbackSeesEveryStateInOrderInTheNamedThreads) {
    StateRecorder recorder;
    ToviThreadId body_id = nullptr;
    ToviThread* thread = tovi_thread_alloc_ex("States", 1024, remember_own_id, &body_id);
    tovi_thread_set_state_callback(thread, StateRecorder::record);
    tovi_thread_set_state_context(thread, &recorder);

    // Twice: a thread may be started again once it is Stopped.
    for(int run = 0; run < 2; run++) {
        // Cleared before each run so only that run's four changes are checked.
        recorder.changes.clear();
        tovi_thread_start(thread);
        tovi_thread_join(thread);

        std::lock_guard guard(recorder.lock);
        ASSERT_EQ(recorder.changes.size(), 4u);
        // Starting is reported in the starting task, Running and Stopping in the body's own task,
        // and Stopped in the Init task.
        const StateChange expected[] = {
            {ToviThreadStateStarting, tovi_thread_get_current_id()},
            {ToviThreadStateRunning, body_id},
            {ToviThreadStateStopping, body_id},
            {ToviThreadStateStopped, init_thread_id()},
        };
        for(size_t i = 0; i < 4; i++) {
            EXPECT_EQ(recorder.changes[i].state, expected[i].state) << "change " << i;
            EXPECT_EQ(recorder.changes[i].in_thread, expected[i].in_thread) << "change " << i;
        }
    }
    tovi_thread_free(thread);
}

TEST(ToviThread, AppidComesFromTheCreatingThread) {
    static std::string inherited;
    // Runs inside a Worker whose appid is "orvo"; threads it creates should carry the same appid.
    auto create_child = [](void*) -> int32_t {
        ToviThread* child = tovi_thread_alloc();
        ToviThreadId id = nullptr;
        tovi_thread_set_stack_size(child, 1024);
        tovi_thread_set_callback(child, remember_own_id);
        tovi_thread_set_context(child, &id);
        tovi_thread_start(child);
        tovi_thread_join(child);
        // The id is gone with the task; ask while it still runs instead.
        inherited = "";
        tovi_thread_free(child);
        ToviThread* probe = tovi_thread_alloc_ex(
            "Probe", 1024,
            [](void*) -> int32_t {
                // The probe was created by the Worker, so this reads the inherited appid.
                inherited = tovi_thread_get_appid(tovi_thread_get_current_id());
                return 0;
            },
            nullptr);
        tovi_thread_start(probe);
        tovi_thread_join(probe);
        tovi_thread_free(probe);
        return 0;
    };
    run_in_thread(create_child, nullptr, "orvo");
    EXPECT_EQ(inherited, "orvo");

    // A task without a ToviThread passes on "unknown"; the Init thread was
    // made before the scheduler started.
    ToviThread* orphan = tovi_thread_alloc();
    ToviThreadId orphan_id = nullptr;
    tovi_thread_set_stack_size(orphan, 1024);
    tovi_thread_set_callback(orphan, [](void* context) -> int32_t {
        *static_cast<std::string*>(context) = tovi_thread_get_appid(tovi_thread_get_current_id());
        return 0;
    });
    std::string orphan_appid;
    tovi_thread_set_context(orphan, &orphan_appid);
    tovi_thread_start(orphan);
    tovi_thread_join(orphan);
    tovi_thread_free(orphan);
    (void)orphan_id;
    // The orphan was created from TestMain, which has no ToviThread, so it reports "unknown".
    EXPECT_EQ(orphan_appid, "unknown");
    // The Init task reports "driver".
    EXPECT_STREQ(tovi_thread_get_appid(init_thread_id()), "driver");
}

TEST(ToviThread, AppidOfTasksWithoutAThreadIsSystem) {
    // A null id and TestMain's id, a task with no ToviThread, both answer "system".
    EXPECT_STREQ(tovi_thread_get_appid(nullptr), "system");
    EXPECT_STREQ(tovi_thread_get_appid(tovi_thread_get_current_id()), "system");
    // A task without a ToviThread gets nullptr from tovi_thread_get_current.
    EXPECT_EQ(tovi_thread_get_current(), nullptr);
    EXPECT_STREQ(tovi_thread_get_name(tovi_thread_get_current_id()), "TestMain");
}

TEST(ToviThread, NamesAreCutToThe31CharactersOfTheKernel) {
    static std::string seen;
    ToviThread* thread = tovi_thread_alloc_ex(
        "AThreadNameThatIsLongerThanTheKernelKeeps", 1024,
        [](void*) -> int32_t {
            seen = tovi_thread_get_name(tovi_thread_get_current_id());
            return 0;
        },
        nullptr);
    tovi_thread_start(thread);
    tovi_thread_join(thread);
    tovi_thread_free(thread);
    // The kernel keeps only the first 31 characters of the name.
    EXPECT_EQ(seen, std::string("AThreadNameThatIsLongerThanTheKernelKeeps").substr(0, 31));
}

TEST(ToviThread, SignalReachesTheCallbackOrAnswersFalseWithoutOne) {
    ToviThread* thread = tovi_thread_alloc();
    // Without a signal callback the signal is not delivered and the call answers false.
    EXPECT_FALSE(tovi_thread_signal(thread, ToviSignalExit, nullptr));

    struct Seen {
        uint32_t signal = 0;
        void* arg = nullptr;
    } seen;
    tovi_thread_set_signal_callback(
        thread,
        [](uint32_t signal, void* arg, void* context) {
            auto* out = static_cast<Seen*>(context);
            out->signal = signal;
            out->arg = arg;
            return true;
        },
        &seen);
    int arg = 0;
    // The callback receives the signal and argument unchanged, and its true becomes the call's
    // answer.
    EXPECT_TRUE(tovi_thread_signal(thread, ToviSignalCustom + 1, &arg));
    EXPECT_EQ(seen.signal, ToviSignalCustom + 1u);
    EXPECT_EQ(seen.arg, &arg);
    tovi_thread_free(thread);
}

TEST(ToviThread, LocalStoragePointerBelongsToTheCallingTask) {
    int value = 0;
    // Slot 0 is per task: the Worker does not see TestMain's pointer and answers 1 when its own
    // slot is null.
    tovi_thread_local_storage_pointer_set(0, &value);
    EXPECT_EQ(tovi_thread_local_storage_pointer_get(0), &value);
    int32_t other = run_in_thread(
        [](void*) -> int32_t { return tovi_thread_local_storage_pointer_get(0) == nullptr; },
        nullptr);
    EXPECT_EQ(other, 1);
    // Resets TestMain's slot so later tests in this process find nullptr there.
    tovi_thread_local_storage_pointer_set(0, nullptr);
}

// Thread flags

struct FlagCase {
    const char* name;
    uint32_t preset;  // set before waiting
    uint32_t flags;
    uint32_t options;
    ToviWait timeout;
    uint32_t expected;
    uint32_t left_after;  // flags still set after the wait
};

class ThreadFlags : public testing::TestWithParam<FlagCase> {};

TEST_P(ThreadFlags, WaitAnswersAsTabled) {
    // Static, because the capture-less body lambda reads the case through it.
    static FlagCase current;
    current = GetParam();
    struct Outcome {
        uint32_t result;
        uint32_t left;
    };
    static Outcome outcome;
    run_in_thread(
        [](void*) -> int32_t {
            ToviThreadId self = tovi_thread_get_current_id();
            // Flags are per thread, so they are preset in the waiting thread itself.
            if(current.preset) tovi_thread_flags_set(self, current.preset);
            outcome.result =
                tovi_thread_flags_wait(current.flags, current.options, current.timeout);
            // What the wait left behind: setting no flag answers the flags.
            outcome.left = tovi_thread_flags_set(self, 0);
            return 0;
        },
        nullptr);
    EXPECT_EQ(outcome.result, current.expected);
    EXPECT_EQ(outcome.left, current.left_after);
}

// Wait answers the flags as they were before clearing: AllIsMetByEveryBit presets 0x7, waits for
// 0x3, answers 0x7 and leaves 0x4. When the wait fails with timeout zero, the flags are left
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ThreadFlags,
    testing::Values(FlagCase{"AnyIsMetByOneBit", 0x1, 0x3, ToviFlagWaitAny, 0, 0x1, 0},
                    FlagCase{"AllIsMetByEveryBit", 0x7, 0x3, ToviFlagWaitAll, 0, 0x7, 0x4},
                    FlagCase{"AllWithOneMissingIsAResourceErrorWithoutWaiting", 0x1, 0x3,
                             ToviFlagWaitAll, 0, ToviFlagErrorResource, 0x1},
                    FlagCase{"NothingSetIsAResourceErrorWithoutWaiting", 0, 0x1, ToviFlagWaitAny, 0,
                             ToviFlagErrorResource, 0},
                    FlagCase{"NoClearKeepsTheFlags", 0x1, 0x1, ToviFlagWaitAny | ToviFlagNoClear, 0,
                             0x1, 0x1},
                    FlagCase{"Bit31IsAParameterError", 0, 0x80000000, ToviFlagWaitAny, 0,
                             ToviFlagErrorParameter, 0}),
    [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST(ThreadFlagsWait, AllWithOneMissingTimesOutAfterTheTimeout) {
    static uint32_t result;
    static uint32_t waited;
    run_in_thread(
        [](void*) -> int32_t {
            tovi_thread_flags_set(tovi_thread_get_current_id(), 0x1);
            uint32_t start = tovi_get_tick();
            // Bit 0x2 never arrives, so the wait runs out its 100 ticks.
            result = tovi_thread_flags_wait(0x3, ToviFlagWaitAll, 100);
            waited = tovi_get_tick() - start;
            return 0;
        },
        nullptr);
    EXPECT_EQ(result, ToviFlagErrorTimeout);
    EXPECT_GE(waited, 100u);
    // The upper bound catches a wait that ignores its timeout for long.
    EXPECT_LT(waited, 600u) << "woke far too late";
}

TEST(ThreadFlagsWait, WakesWhenAnotherThreadSetsTheLastMissingFlag) {
    // Written by the waiter and polled here, hence atomic.
    static std::atomic<ToviThreadId> waiter;
    static uint32_t result;
    ToviThread* thread = tovi_thread_alloc_ex(
        "Waiter", 1024,
        [](void*) -> int32_t {
            waiter = tovi_thread_get_current_id();
            result = tovi_thread_flags_wait(0x3, ToviFlagWaitAll, ToviWaitForever);
            return 0;
        },
        nullptr);
    waiter = nullptr;
    tovi_thread_start(thread);
    while(!waiter)
        tovi_delay_tick(1);
    // Set answers the flags after setting, so bit 0x1 shows in the result.
    EXPECT_EQ(tovi_thread_flags_set(waiter, 0x1) & 0x1, 0x1u);
    tovi_delay_tick(5);
    // One of the two flags is not enough for WaitAll, so the waiter has not returned.
    EXPECT_EQ(tovi_thread_get_state(thread), ToviThreadStateRunning);
    // The second flag completes 0x3, so the wait answers 0x3 and the thread ends.
    tovi_thread_flags_set(waiter, 0x2);
    tovi_thread_join(thread);
    EXPECT_EQ(result, 0x3u);
    tovi_thread_free(thread);
}

TEST(ThreadFlagsSet, RejectsANullIdAndBit31) {
    // A null id and any mask with bit 31 are both parameter errors.
    EXPECT_EQ(tovi_thread_flags_set(nullptr, 0x1), ToviFlagErrorParameter);
    EXPECT_EQ(tovi_thread_flags_set(tovi_thread_get_current_id(), 0x80000001),
              ToviFlagErrorParameter);
}

// Task monitor

TEST(ToviThreadList, FirstSampleShowsEveryTaskAtZeroCpuAndDropsEndedOnes) {
    // Reset because the static keeps its value between runs of the test.
    static std::atomic<bool> release{false};
    release = false;
    ToviThread* thread = tovi_thread_alloc_ex(
        "Sampled", 1024,
        [](void*) -> int32_t {
            while(!release)
                tovi_delay_tick(1);
            return 0;
        },
        nullptr);
    tovi_thread_set_appid(thread, "probe");
    tovi_thread_start(thread);
    // Waits until the body runs so its task is in the snapshot.
    while(tovi_thread_get_state(thread) != ToviThreadStateRunning)
        tovi_delay_tick(1);

    ToviThreadList* list = tovi_thread_list_alloc();
    ASSERT_TRUE(tovi_thread_enumerate(list));
    std::vector<std::string> names;
    for(size_t i = 0; i < tovi_thread_list_size(list); i++) {
        ToviThreadListItem* item = tovi_thread_list_get_at(list, i);
        names.emplace_back(item->name);
        // The first enumeration has no earlier sample to compare with, so each task shows 0 CPU.
        EXPECT_EQ(item->cpu, 0.0f) << item->name;
        if(names.back() == "Sampled") {
            EXPECT_STREQ(item->app_id, "probe");
            EXPECT_GT(item->stack_min_free, 0u);
        }
        // The enumerating task itself is Running.
        if(names.back() == "TestMain") {
            EXPECT_STREQ(item->state, "Running");
        }
        if(names.back() == "IDLE") {
            EXPECT_EQ(item->priority, 0);
        }
    }
    for(const char* expected : {"Init", "IDLE", "Tmr Svc", "TestMain", "Sampled"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }

    release = true;
    tovi_thread_join(thread);
    tovi_thread_free(thread);
    // Re-enumerating into the same list replaces its contents; the ended thread's task is gone.
    ASSERT_TRUE(tovi_thread_enumerate(list));
    for(size_t i = 0; i < tovi_thread_list_size(list); i++) {
        EXPECT_STRNE(tovi_thread_list_get_at(list, i)->name, "Sampled");
    }
    tovi_thread_list_free(list);
}

TEST(ToviThreadHeapTrace, EndingThreadReportsWhatItStillHolds) {
    static void* kept;
    test::LogCapture log;
    ToviThread* thread = tovi_thread_alloc_ex(
        "Keeper", 1024,
        [](void*) -> int32_t {
            // 100 bytes are kept and 50 freed again, so the traced balance is 100.
            kept = malloc(100);
            free(malloc(50));
            return 0;
        },
        nullptr);
    tovi_thread_enable_heap_trace(thread);
    tovi_thread_start(thread);
    tovi_thread_join(thread);
    EXPECT_EQ(tovi_thread_get_heap_size(thread), 100u);
    // The ending thread logs its outstanding balance as an error line.
    EXPECT_NE(log.text().find("[E][ToviThread] \x1b[0mKeeper allocation balance: 100\r\n"),
              std::string::npos);
    free(kept);
    tovi_thread_free(thread);
}

// Misuse stops the system

TEST(ToviThreadDeathTest, SettersNeedTheStoppedState) {
    // Setting the priority of a started thread fails the check in the calling task, TestMain.
    EXPECT_CRASH(
        {
            ToviThread* thread = tovi_thread_alloc_ex(
                "Busy", 1024,
                [](void*) -> int32_t {
                    tovi_delay_tick(ToviWaitForever);
                    return 0;
                },
                nullptr);
            tovi_thread_start(thread);
            tovi_thread_set_priority(thread, ToviThreadPriorityHigh);
        },
        "\\[CRASH\\]\\[TestMain\\] tovi_check failed");
}

struct StackSizeCase {
    const char* name;
    size_t size;
};

class ToviThreadStackSizeDeathTest : public testing::TestWithParam<StackSizeCase> {};

TEST_P(ToviThreadStackSizeDeathTest, OutOfRangeSizeStopsTheSystem) {
    ToviThread* thread = tovi_thread_alloc();
    EXPECT_CRASH(tovi_thread_set_stack_size(thread, GetParam().size), "tovi_check failed");
    tovi_thread_free(thread);
}

// Zero, a size that is not a multiple of 4, and a size above the maximum each fail the check.
INSTANTIATE_TEST_SUITE_P(Sizes,
                         ToviThreadStackSizeDeathTest,
                         testing::Values(StackSizeCase{"Zero", 0},
                                         StackSizeCase{"NotAMultipleOf4", 1026},
                                         StackSizeCase{"AboveTheMaximum", 0x40000}),
                         [](const auto& info) { return info.param.name; });

TEST(ToviThreadDeathTest, MisuseStopsTheSystem) {
    // Slot 1 is refused.
    EXPECT_CRASH(tovi_thread_local_storage_pointer_get(1), "tovi_check failed");
    // A thread with no callback cannot be started.
    EXPECT_CRASH(tovi_thread_start(tovi_thread_alloc()), "tovi_check failed");
    // Priority 32 is out of range.
    EXPECT_CRASH(tovi_thread_set_priority(tovi_thread_alloc(), static_cast<ToviThreadPriority>(32)),
                 "tovi_check failed");
    // A thread joining itself fails the check inside that thread, Worker.
    EXPECT_CRASH(
        run_in_thread([](void*) -> int32_t { return tovi_thread_join(tovi_thread_get_current()); },
                      nullptr),
        "\\[CRASH\\]\\[Worker\\] tovi_check failed");
}

TEST(ToviThreadDeathTest, ServiceThreadThatReturnsStopsTheSystem) {
    // A service thread must not return; its body returning 42 stops the system with the thread's
    // name.
    EXPECT_CRASH(
        {
            ToviThread* service = tovi_thread_alloc_service("Svc", 1024, return_42, nullptr);
            tovi_thread_start(service);
            tovi_delay_tick(ToviWaitForever);
        },
        "\\[CRASH\\]\\[Svc\\] Service threads MUST NOT return");
}
