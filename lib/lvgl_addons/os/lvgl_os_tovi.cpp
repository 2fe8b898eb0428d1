// LVGL's operating-system layer (lv_os.h) over the core runtime: threads are
// ToviThreads, mutexes plain ToviMutexes, and a signal (lv_thread_sync_t) is a
// waiting thread and a pending flag woken through thread flag 1.
//
// This object file holds these functions only: a binary that links
// lvgl_os_std (host tools and tests) never pulls it from the archive.
//
// The handle of an lv_thread_t is its ToviThread. Threads cannot be deleted
// (lv_thread_delete stops the system); a thread whose body returns stays
// Stopped, for an owner who knows the handle to join and free it.

#include <cstdlib>

#include "lvgl.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/mutex.h"
#include "tovi/core/thread.h"

namespace {

// LVGL 9.2's lv_thread_init has no name.
constexpr const char* kThreadName = "LvglDraw";
// The thread flag that wakes a waiter of a signal.
constexpr uint32_t kSyncFlag = 1U;

// LVGL's body and argument, handed to the new thread.
struct ThreadStart {
    void (*callback)(void*);
    void* user_data;
};

struct Sync {
    ToviThreadId waiter;  // the thread in lv_thread_sync_wait, or null
    bool pending;         // a signal with no waiter yet
};

ToviThreadPriority to_tovi_priority(lv_thread_prio_t prio) {
    switch(prio) {
    case LV_THREAD_PRIO_LOWEST:
        return ToviThreadPriorityLowest;
    case LV_THREAD_PRIO_LOW:
        return ToviThreadPriorityLow;
    case LV_THREAD_PRIO_MID:
        return ToviThreadPriorityNormal;
    case LV_THREAD_PRIO_HIGH:
        return ToviThreadPriorityHigh;
    case LV_THREAD_PRIO_HIGHEST:
        return ToviThreadPriorityHighest;
    }
    tovi_crash("ToviOsal: Bad thread priority");
}

int32_t thread_body(void* context) {
    ThreadStart start = *static_cast<ThreadStart*>(context);
    free(context);
    start.callback(start.user_data);
    return 0;
}

ToviMutex* mutex_of(const lv_mutex_t* mutex) {
    tovi_check(mutex && mutex->handle);
    return static_cast<ToviMutex*>(mutex->handle);
}

Sync* sync_of(const lv_thread_sync_t* sync) {
    tovi_check(sync && sync->handle);
    return static_cast<Sync*>(sync->handle);
}

}  // namespace

extern "C" {

lv_result_t lv_thread_init(lv_thread_t* thread,
                           lv_thread_prio_t prio,
                           void (*callback)(void*),
                           size_t stack_size,
                           void* user_data) {
    tovi_check(thread && callback);
    auto* start = static_cast<ThreadStart*>(malloc(sizeof(ThreadStart)));
    *start = {callback, user_data};
    ToviThread* tovi_thread = tovi_thread_alloc();
    tovi_thread_set_name(tovi_thread, kThreadName);
    // The runtime takes stacks in whole words; it stops the system for 0.
    tovi_thread_set_stack_size(tovi_thread, (stack_size + 3U) & ~size_t{3U});
    tovi_thread_set_callback(tovi_thread, thread_body);
    tovi_thread_set_context(tovi_thread, start);
    tovi_thread_set_priority(tovi_thread, to_tovi_priority(prio));
    thread->handle = tovi_thread;
    tovi_thread_start(tovi_thread);
    return LV_RESULT_OK;
}

lv_result_t lv_thread_delete(lv_thread_t* thread) {
    (void)thread;
    tovi_crash("ToviOsal: Cannot delete threads");
}

lv_result_t lv_mutex_init(lv_mutex_t* mutex) {
    tovi_check(mutex);
    mutex->handle = tovi_mutex_alloc(ToviMutexTypeNormal);
    return LV_RESULT_OK;
}

lv_result_t lv_mutex_lock(lv_mutex_t* mutex) {
    return tovi_mutex_acquire(mutex_of(mutex), ToviWaitForever) == ToviStatusOk ? LV_RESULT_OK
                                                                                : LV_RESULT_INVALID;
}

lv_result_t lv_mutex_lock_timeout(lv_mutex_t* mutex, uint32_t timeout_ms) {
    return tovi_mutex_acquire(mutex_of(mutex), tovi_ms_to_ticks(timeout_ms)) == ToviStatusOk
               ? LV_RESULT_OK
               : LV_RESULT_INVALID;
}

lv_result_t lv_mutex_lock_isr(lv_mutex_t* mutex) {
    return lv_mutex_lock(mutex);
}

lv_result_t lv_mutex_unlock(lv_mutex_t* mutex) {
    return tovi_mutex_release(mutex_of(mutex)) == ToviStatusOk ? LV_RESULT_OK : LV_RESULT_INVALID;
}

lv_result_t lv_mutex_delete(lv_mutex_t* mutex) {
    tovi_mutex_free(mutex_of(mutex));
    mutex->handle = nullptr;
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_init(lv_thread_sync_t* sync) {
    tovi_check(sync);
    auto* s = static_cast<Sync*>(malloc(sizeof(Sync)));
    *s = {nullptr, false};
    sync->handle = s;
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_wait(lv_thread_sync_t* sync) {
    Sync* s = sync_of(sync);
    TOVI_CRITICAL_ENTER();
    bool was_pending = s->pending;
    s->pending = false;
    if(!was_pending) s->waiter = tovi_thread_get_current_id();
    TOVI_CRITICAL_EXIT();
    if(was_pending) return LV_RESULT_OK;
    // A signal between the critical section and this wait has set the flag
    // already: the wait returns at once.
    uint32_t flags = tovi_thread_flags_wait(kSyncFlag, ToviFlagWaitAny, ToviWaitForever);
    return (flags & ToviFlagError) ? LV_RESULT_INVALID : LV_RESULT_OK;
}

lv_result_t lv_thread_sync_signal(lv_thread_sync_t* sync) {
    Sync* s = sync_of(sync);
    TOVI_CRITICAL_ENTER();
    ToviThreadId waiter = s->waiter;
    s->waiter = nullptr;
    if(!waiter) s->pending = true;
    TOVI_CRITICAL_EXIT();
    if(waiter) tovi_thread_flags_set(waiter, kSyncFlag);
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_delete(lv_thread_sync_t* sync) {
    free(sync_of(sync));
    sync->handle = nullptr;
    return LV_RESULT_OK;
}

}  // extern "C"
