/*
 * Wraps a kernel software timer with a callback and context. The kernel timer gets the ToviTimer
 * itself as context, and fire forwards each expiry to the user callback. Freeing deletes the
 * kernel timer, then flushes the timer-service queue before releasing the wrapper, so no pending
 * expiry can reach freed memory.
 */
#include "tovi/core/timer.h"

#include <cstdlib>

#include "kernel_i.h"
#include "kernel_port.h"

struct ToviTimer {
    PortTimer* timer;
    ToviTimerCallback callback;
    void* context;
};

namespace {

// Runs in the timer-service thread; the wrapper must stay allocated while any expiry can still be
// delivered.
void fire(void* context) {
    auto* timer = static_cast<ToviTimer*>(context);
    timer->callback(timer->context);
}

void release_flush(void* context, uint32_t) {
    port_semaphore_give(static_cast<PortSemaphore*>(context));
}

}  // namespace

extern "C" {

ToviTimer* tovi_timer_alloc(ToviTimerCallback callback, ToviTimerType type, void* context) {
    tovi::check_thread_context();
    tovi_check(callback);
    tovi_check(type == ToviTimerTypeOnce || type == ToviTimerTypePeriodic);
    auto* timer = static_cast<ToviTimer*>(malloc(sizeof(ToviTimer)));
    timer->callback = callback;
    timer->context = context;
    timer->timer = port_timer_create(fire, timer, type == ToviTimerTypePeriodic);
    return timer;
}

void tovi_timer_free(ToviTimer* timer) {
    tovi_check(timer);
    tovi::check_thread_context();
    tovi_check(port_timer_delete(timer->timer));
    // Behind the delete: once this returns no callback runs or waits to run.
    tovi_timer_flush();
    free(timer);
}

ToviStatus tovi_timer_start(ToviTimer* timer, uint32_t ticks) {
    tovi_check(timer);
    tovi_check(ticks != ToviWaitForever);
    // Zero ticks and ToviWaitForever both stop the system instead of starting the timer.
    tovi_check(ticks > 0);
    return port_timer_start(timer->timer, ticks) ? ToviStatusOk : ToviStatusErrorResource;
}

ToviStatus tovi_timer_stop(ToviTimer* timer) {
    tovi_check(timer);
    tovi_check(port_timer_stop(timer->timer));
    return ToviStatusOk;
}

bool tovi_timer_is_running(ToviTimer* timer) {
    tovi_check(timer);
    return port_timer_is_active(timer->timer);
}

void tovi_timer_flush(void) {
    tovi::check_thread_context();
    // A binary semaphore that starts empty: the take below blocks until release_flush gives it in
    // the timer-service thread, after every command queued earlier.
    PortSemaphore* done = port_semaphore_create(1, 0);
    tovi_check(port_timer_pend_call(release_flush, done, 0));
    tovi_check(port_semaphore_take(done, PORT_WAIT_FOREVER));
    port_semaphore_delete(done);
}

}  // extern "C"
