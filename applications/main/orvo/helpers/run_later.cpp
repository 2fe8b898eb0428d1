/*
 * Wraps a one-shot event loop timer in a heap RunLater that holds the callback and its context;
 * on_timer unwraps it when the timer fires. run_later_cancel frees both the timer and the object.
 * In this code it is the only call that releases them.
 */
#include "run_later.h"

#include <cstdlib>

#include "tovi/core/check.h"

namespace {

void on_timer(void* context) {
    auto* later = static_cast<RunLater*>(context);
    // The RunLater is not freed here; its owner must still call run_later_cancel after it fires.
    later->callback(later->callback_context);
}

}  // namespace

extern "C" {

RunLater* run_later(ToviEventLoop* loop,
                    RunLaterCallback callback,
                    void* context,
                    uint32_t delay_ms) {
    tovi_check(loop);
    tovi_check(callback);
    auto* later = static_cast<RunLater*>(calloc(1, sizeof(RunLater)));
    tovi_check(later);
    later->callback = callback;
    later->callback_context = context;
    later->timer = tovi_event_loop_timer_alloc(loop, on_timer, ToviEventLoopTimerTypeOnce, later);
    tovi_event_loop_timer_start(later->timer, delay_ms);
    return later;
}

void run_later_cancel(RunLater* later) {
    tovi_check(later);
    // The loop releases a timer freed from its own callback once it returns.
    tovi_event_loop_timer_free(later->timer);
    free(later);
}

}  // extern "C"
