// The operating-system layer on the C++ standard library, for host tools and
// tests that run without the firmware's kernel.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "lvgl.h"

namespace {

// A one-shot signal: signal sets pending, and wait blocks until it is set and then clears it. A
// signal sent before the wait is not lost, and several signals before one wait count as one.
struct Sync {
    std::mutex lock;
    std::condition_variable cv;
    bool pending = false;
};

}  // namespace

lv_result_t lv_thread_init(lv_thread_t* thread,
                           lv_thread_prio_t prio,
                           void (*callback)(void*),
                           size_t stack_size,
                           void* user_data) {
    (void)prio;
    (void)stack_size;
    // The priority and stack size are ignored. The std::thread starts running callback(user_data)
    // at once, and the handle owns it until lv_thread_delete.
    thread->handle = new std::thread(callback, user_data);
    return LV_RESULT_OK;
}

lv_result_t lv_thread_delete(lv_thread_t* thread) {
    auto* t = static_cast<std::thread*>(thread->handle);
    // Joins first, so deleting blocks until the callback has returned.
    t->join();
    delete t;
    thread->handle = nullptr;
    return LV_RESULT_OK;
}

lv_result_t lv_mutex_init(lv_mutex_t* mutex) {
    // A timed mutex, so that lv_mutex_lock_timeout can use try_lock_for.
    mutex->handle = new std::timed_mutex;
    return LV_RESULT_OK;
}

lv_result_t lv_mutex_lock(lv_mutex_t* mutex) {
    static_cast<std::timed_mutex*>(mutex->handle)->lock();
    return LV_RESULT_OK;
}

lv_result_t lv_mutex_lock_timeout(lv_mutex_t* mutex, uint32_t timeout_ms) {
    // Gives LV_RESULT_INVALID when the lock was not taken within timeout_ms; a timeout of 0 makes
    // a single attempt.
    return static_cast<std::timed_mutex*>(mutex->handle)
                   ->try_lock_for(std::chrono::milliseconds(timeout_ms))
               ? LV_RESULT_OK
               : LV_RESULT_INVALID;
}

lv_result_t lv_mutex_lock_isr(lv_mutex_t* mutex) {
    return lv_mutex_lock(mutex);
}

lv_result_t lv_mutex_unlock(lv_mutex_t* mutex) {
    static_cast<std::timed_mutex*>(mutex->handle)->unlock();
    return LV_RESULT_OK;
}

lv_result_t lv_mutex_delete(lv_mutex_t* mutex) {
    delete static_cast<std::timed_mutex*>(mutex->handle);
    mutex->handle = nullptr;
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_init(lv_thread_sync_t* sync) {
    sync->handle = new Sync;
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_wait(lv_thread_sync_t* sync) {
    auto* s = static_cast<Sync*>(sync->handle);
    std::unique_lock<std::mutex> lock(s->lock);
    // The predicate sends a spurious wake-up back to waiting.
    s->cv.wait(lock, [s] { return s->pending; });
    s->pending = false;
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_signal(lv_thread_sync_t* sync) {
    auto* s = static_cast<Sync*>(sync->handle);
    {
        std::lock_guard<std::mutex> lock(s->lock);
        s->pending = true;
    }
    // Notified after the lock is released, so the woken waiter need not block on it again.
    s->cv.notify_one();
    return LV_RESULT_OK;
}

lv_result_t lv_thread_sync_delete(lv_thread_sync_t* sync) {
    delete static_cast<Sync*>(sync->handle);
    sync->handle = nullptr;
    return LV_RESULT_OK;
}
