// The standard-library operating-system layer used by host tools and tests.

#include <atomic>

#include "lvgl_env.h"

namespace lvtest {
namespace {

// The sync object remembers a signal given before anyone waits, so the wait that follows returns
// instead of blocking.
TEST(OsLayer, ASignalBeforeTheWaitIsNotLost) {
    lv_thread_sync_t sync;
    ASSERT_EQ(lv_thread_sync_init(&sync), LV_RESULT_OK);
    lv_thread_sync_signal(&sync);
    EXPECT_EQ(lv_thread_sync_wait(&sync), LV_RESULT_OK);  // returns at once
    lv_thread_sync_delete(&sync);
}

// The thread writes under the mutex and then signals. The test waits for that signal before
// reading under the mutex, and deletes the thread only after the wait, then the sync and the
// mutex.
TEST(OsLayer, AThreadSignalsItsWaiterUnderAMutex) {
    struct Shared {
        lv_mutex_t mutex;
        lv_thread_sync_t done;
        int value = 0;
    } shared;
    lv_mutex_init(&shared.mutex);
    lv_thread_sync_init(&shared.done);
    lv_thread_t thread;
    ASSERT_EQ(lv_thread_init(
                  &thread, LV_THREAD_PRIO_MID,
                  [](void* p) {
                      auto* s = static_cast<Shared*>(p);
                      lv_mutex_lock(&s->mutex);
                      s->value = 42;
                      lv_mutex_unlock(&s->mutex);
                      lv_thread_sync_signal(&s->done);
                  },
                  0, &shared),
              LV_RESULT_OK);
    lv_thread_sync_wait(&shared.done);
    lv_mutex_lock(&shared.mutex);
    EXPECT_EQ(shared.value, 42);
    lv_mutex_unlock(&shared.mutex);
    lv_thread_delete(&thread);
    lv_thread_sync_delete(&shared.done);
    lv_mutex_delete(&shared.mutex);
}

}  // namespace
}  // namespace lvtest
