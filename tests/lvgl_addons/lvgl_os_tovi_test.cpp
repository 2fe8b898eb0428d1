// LVGL's operating-system layer over the core runtime (lvgl_os_tovi). This
// binary links no other implementation of lv_os.h: the runtime's link group
// supplies this one.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "lvgl.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi/core/thread.h"
#include "tovi/core/thread_list.h"

namespace {

// Checks LVGL's threads, syncs and mutexes as built on the tovi runtime, with a stack of
// kStackSize for every thread started here. A thread from lv_thread_init has a ToviThread as its
// handle, and the test must join and free it itself. Syncs must carry each signal across threads,
// including one sent before the wait, and a held mutex must keep a second thread out until it is
// unlocked. To show that a thread blocks, a test spins until the thread reports it is about to
// block. It then sleeps 50 ms and checks the thread has gone no further.
constexpr size_t kStackSize = 8192;

// The adapter's handle is the ToviThread; LVGL cannot delete threads, so the
// tests join and free the ones they started.
void join_and_free(lv_thread_t* thread) {
    // A null handle would mean lv_thread_init stored no runtime thread.
    auto* tovi_thread = static_cast<ToviThread*>(thread->handle);
    ASSERT_NE(tovi_thread, nullptr);
    // The thread is freed only once join returns, when it has stopped using its stack and context.
    tovi_thread_join(tovi_thread);
    tovi_thread_free(tovi_thread);
}

// The started thread fills this in; the test reads it only after the join. The zeroed name keeps a
// terminator even after a truncating copy, and a priority of -1 means no list entry matched.
struct SeenByThread {
    std::atomic<bool> ran{false};
    char name[TOVI_THREAD_LIST_TEXT_MAX] = {};
    int priority = -1;
};

// Reads the calling thread's name and priority back through the thread list.
void remember_self(void* context) {
    auto* seen = static_cast<SeenByThread*>(context);
    // The thread looks itself up by its own id among all runtime threads, because the list gives
    // each entry's name and priority.
    ToviThreadId self = tovi_thread_get_current_id();
    ToviThreadList* list = tovi_thread_list_alloc();
    if(tovi_thread_enumerate(list)) {
        for(size_t i = 0; i < tovi_thread_list_size(list); i++) {
            ToviThreadListItem* item = tovi_thread_list_get_at(list, i);
            if(item->thread != self) continue;
            // At most size-1 bytes are copied, so the last byte stays the zero from the
            // initializer.
            std::strncpy(seen->name, item->name, sizeof(seen->name) - 1);
            seen->priority = item->priority;
        }
    }
    tovi_thread_list_free(list);
    // ran is set last, after the list is freed, so it also shows the whole body finished.
    seen->ran = true;
}

// Every one of LVGL's five priorities must map to the runtime priority in its row; LVGL's MID
// becomes the runtime's Normal.
TEST(LvglOsTovi, ThreadsAreNamedRuntimeThreadsWithTheTabledPriorities) {
    const struct {
        lv_thread_prio_t lvgl;
        ToviThreadPriority tovi;
    } table[] = {
        {LV_THREAD_PRIO_LOWEST, ToviThreadPriorityLowest},
        {LV_THREAD_PRIO_LOW, ToviThreadPriorityLow},
        {LV_THREAD_PRIO_MID, ToviThreadPriorityNormal},
        {LV_THREAD_PRIO_HIGH, ToviThreadPriorityHigh},
        {LV_THREAD_PRIO_HIGHEST, ToviThreadPriorityHighest},
    };
    for(const auto& row : table) {
        SCOPED_TRACE(testing::Message() << "LVGL priority " << row.lvgl);
        SeenByThread seen;
        lv_thread_t thread{};
        ASSERT_EQ(lv_thread_init(&thread, row.lvgl, remember_self, kStackSize, &seen),
                  LV_RESULT_OK);
        // The join comes first, because the thread writes seen and that must be finished before
        // the checks.
        join_and_free(&thread);
        EXPECT_TRUE(seen.ran);
        // Every LVGL thread carries the same runtime name, whatever its priority.
        EXPECT_STREQ(seen.name, "LvglDraw");
        EXPECT_EQ(seen.priority, static_cast<int>(row.tovi));
    }
}

TEST(LvglOsTovi, DeletingAThreadStopsTheSystem) {
    lv_thread_t thread{};
    // Deleting a thread is not supported, and the call must stop the system with this message.
    EXPECT_CRASH(lv_thread_delete(&thread), "ToviOsal: Cannot delete threads");
}

TEST(LvglOsTovi, ASignalBeforeTheWaitIsNotLostAndLeavesNoFlag) {
    lv_thread_sync_t sync{};
    ASSERT_EQ(lv_thread_sync_init(&sync), LV_RESULT_OK);
    EXPECT_EQ(lv_thread_sync_signal(&sync), LV_RESULT_OK);
    EXPECT_EQ(lv_thread_sync_wait(&sync), LV_RESULT_OK);  // at once
    // The pending signal was taken without the thread flag.
    EXPECT_EQ(tovi_thread_flags_set(tovi_thread_get_current_id(), 0) & 1U, 0U);
    EXPECT_EQ(lv_thread_sync_delete(&sync), LV_RESULT_OK);
}

TEST(LvglOsTovi, AWaitBlocksUntilAnotherThreadSignals) {
    struct Shared {
        lv_thread_sync_t go;
        lv_thread_sync_t done;
        std::atomic<bool> waiting{false};
        std::atomic<bool> woken{false};
    } shared;
    lv_thread_sync_init(&shared.go);
    lv_thread_sync_init(&shared.done);
    lv_thread_t thread{};
    ASSERT_EQ(lv_thread_init(
                  &thread, LV_THREAD_PRIO_MID,
                  [](void* context) {
                      auto* s = static_cast<Shared*>(context);
                      // waiting is raised just before the wait, so the test knows the thread is at
                      // the blocking call.
                      s->waiting = true;
                      lv_thread_sync_wait(&s->go);
                      s->woken = true;
                      lv_thread_sync_signal(&s->done);
                  },
                  kStackSize, &shared),
              LV_RESULT_OK);
    while(!shared.waiting)
        tovi_delay_ms(1);
    // The extra 50 ms gives the thread time to enter the wait, so a wait that did not block would
    // already have set woken.
    tovi_delay_ms(50);
    EXPECT_FALSE(shared.woken);
    lv_thread_sync_signal(&shared.go);
    // The test waits on done rather than joining, so the wake-up travels through a second sync
    // signalled from the other thread.
    EXPECT_EQ(lv_thread_sync_wait(&shared.done), LV_RESULT_OK);
    EXPECT_TRUE(shared.woken);
    join_and_free(&thread);
    lv_thread_sync_delete(&shared.go);
    lv_thread_sync_delete(&shared.done);
}

// Signals come before and after the other side's wait in every mix; a lost
// one would hang the test.
TEST(LvglOsTovi, ManySignalRoundsBetweenTwoThreadsDoNotDeadlock) {
    // Each of the 5000 rounds, the test signals ping and then waits for pong. The thread waits for
    // ping, counts, and signals pong. Either side may signal before or after the other side's
    // wait.
    constexpr int kRounds = 5000;
    struct Shared {
        lv_thread_sync_t ping;
        lv_thread_sync_t pong;
        lv_mutex_t mutex;
        int counter = 0;  // under the mutex
    } shared;
    lv_thread_sync_init(&shared.ping);
    lv_thread_sync_init(&shared.pong);
    lv_mutex_init(&shared.mutex);
    lv_thread_t thread{};
    ASSERT_EQ(lv_thread_init(
                  &thread, LV_THREAD_PRIO_HIGH,
                  [](void* context) {
                      auto* s = static_cast<Shared*>(context);
                      for(int i = 0; i < kRounds; i++) {
                          lv_thread_sync_wait(&s->ping);
                          lv_mutex_lock(&s->mutex);
                          s->counter++;
                          lv_mutex_unlock(&s->mutex);
                          lv_thread_sync_signal(&s->pong);
                      }
                  },
                  kStackSize, &shared),
              LV_RESULT_OK);
    for(int i = 0; i < kRounds; i++) {
        lv_thread_sync_signal(&shared.ping);
        lv_thread_sync_wait(&shared.pong);
        lv_mutex_lock(&shared.mutex);
        shared.counter++;
        lv_mutex_unlock(&shared.mutex);
    }
    join_and_free(&thread);
    // Each side counts once per round, so 5000 rounds give 10000.
    EXPECT_EQ(shared.counter, 2 * kRounds);
    lv_thread_sync_delete(&shared.ping);
    lv_thread_sync_delete(&shared.pong);
    lv_mutex_delete(&shared.mutex);
}

TEST(LvglOsTovi, AHeldMutexKeepsTheOtherThreadOut) {
    struct Shared {
        lv_mutex_t mutex;
        lv_thread_sync_t done;
        std::atomic<bool> trying{false};
        std::atomic<bool> entered{false};
    } shared;
    ASSERT_EQ(lv_mutex_init(&shared.mutex), LV_RESULT_OK);
    lv_thread_sync_init(&shared.done);
    // The mutex is taken before the thread exists, so the thread's lock must block from its first
    // try.
    ASSERT_EQ(lv_mutex_lock(&shared.mutex), LV_RESULT_OK);
    lv_thread_t thread{};
    ASSERT_EQ(lv_thread_init(
                  &thread, LV_THREAD_PRIO_MID,
                  [](void* context) {
                      auto* s = static_cast<Shared*>(context);
                      s->trying = true;
                      lv_mutex_lock(&s->mutex);
                      s->entered = true;
                      lv_mutex_unlock(&s->mutex);
                      lv_thread_sync_signal(&s->done);
                  },
                  kStackSize, &shared),
              LV_RESULT_OK);
    while(!shared.trying)
        tovi_delay_ms(1);
    tovi_delay_ms(50);
    // Fifty milliseconds after the thread announced its lock attempt, it must still be outside.
    EXPECT_FALSE(shared.entered);
    EXPECT_EQ(lv_mutex_unlock(&shared.mutex), LV_RESULT_OK);
    // done is signalled only after the thread got the lock and released it, so entered must now be
    // true.
    lv_thread_sync_wait(&shared.done);
    EXPECT_TRUE(shared.entered);
    // lock_isr is the same lock.
    EXPECT_EQ(lv_mutex_lock_isr(&shared.mutex), LV_RESULT_OK);
    EXPECT_EQ(lv_mutex_unlock(&shared.mutex), LV_RESULT_OK);
    // The thread has already signalled done, so the join only waits for it to return.
    join_and_free(&thread);
    lv_thread_sync_delete(&shared.done);
    EXPECT_EQ(lv_mutex_delete(&shared.mutex), LV_RESULT_OK);
}

}  // namespace
