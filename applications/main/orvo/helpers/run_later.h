#pragma once

// A one-shot delayed call on an event loop: the scene that schedules it owns
// it and cancels it when it exits, whether or not it has fired. Cancelling
// from inside the callback itself is allowed.

#include <stdint.h>

#include "tovi/core/event_loop.h"
#include "tovi/core/event_loop_timer.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*RunLaterCallback)(void* context);

typedef struct {
    ToviEventLoopTimer* timer;
    RunLaterCallback callback;
    void* callback_context;
} RunLater;

// In the loop's thread: `callback` runs there once, `delay_ms` from now.
RunLater* run_later(ToviEventLoop* loop,
                    RunLaterCallback callback,
                    void* context,
                    uint32_t delay_ms);
// Frees the timer and the object; the callback does not run afterwards.
void run_later_cancel(RunLater* run_later);

#ifdef __cplusplus
}
#endif
