#pragma once

// ToviEventLoop: one thread waits on many things at once: message queues,
// stream buffers, semaphores and event flags, its own timers, a periodic
// tick, callbacks deferred from inside the thread, custom event bits set by
// other threads, and a stop request. Callbacks always run in the loop's
// thread, one at a time, so code that lives on a loop needs no locks for its
// own state. Each pass does a bounded amount of work (one subscription
// callback, one timer, one tick), so no source can starve the others.
//
// Only the owning thread (the one that allocated the loop) may configure and
// run it; any other caller stops the system. Any thread or interrupt may call
// tovi_event_loop_stop and tovi_event_loop_set_custom_event.

#include <stdbool.h>
#include <stdint.h>

#include "tovi/core/event_flag.h"
#include "tovi/core/event_loop_link.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/semaphore.h"
#include "tovi/core/stream_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

// Wake-up reasons: bits of the owner's loop notification word.
typedef enum {
    ToviEventLoopFlagEvent = 1,
    ToviEventLoopFlagStop = 2,
    ToviEventLoopFlagTimer = 4,
    ToviEventLoopFlagPending = 8,
    ToviEventLoopFlagCustom = 16,
} ToviEventLoopFlag;

#define TOVI_EVENT_LOOP_FLAG_ALL 0x1FU

typedef enum {
    ToviEventLoopProcessStatusComplete = 0,
    ToviEventLoopProcessStatusIncomplete = 1,
    ToviEventLoopProcessStatusFreeLater = 2,
} ToviEventLoopProcessStatus;

typedef enum {
    ToviEventLoopStateStopped = 0,
    ToviEventLoopStateRunning = 1,
} ToviEventLoopState;

typedef struct ToviEventLoop ToviEventLoop;

typedef void (*ToviEventLoopEventCallback)(void* object, void* context);
typedef void (*ToviEventLoopPendingCallback)(void* context);
typedef void (*ToviEventLoopCustomCallback)(uint32_t events, void* context);

// The calling thread owns the loop.
ToviEventLoop* tovi_event_loop_alloc(void);
// Only while stopped, with every subscription removed and every loop timer
// freed or stopped. Pending callbacks are dropped unrun.
void tovi_event_loop_free(ToviEventLoop* loop);

// Runs until stopped. A thread without a signal callback of its own stops
// the loop with ToviSignalExit.
void tovi_event_loop_run(ToviEventLoop* loop);
// Any thread or interrupt.
void tovi_event_loop_stop(ToviEventLoop* loop);

// `event` names exactly one of In or Out, plus ToviEventLoopEventFlagEdge
// and/or ToviEventLoopEventFlagOnce. One subscription per object per loop;
// one loop per object and direction.
void tovi_event_loop_subscribe_message_queue(ToviEventLoop* loop,
                                             ToviMessageQueue* queue,
                                             ToviEventLoopEvent event,
                                             ToviEventLoopEventCallback callback,
                                             void* context);
void tovi_event_loop_subscribe_stream_buffer(ToviEventLoop* loop,
                                             ToviStreamBuffer* buffer,
                                             ToviEventLoopEvent event,
                                             ToviEventLoopEventCallback callback,
                                             void* context);
void tovi_event_loop_subscribe_semaphore(ToviEventLoop* loop,
                                         ToviSemaphore* semaphore,
                                         ToviEventLoopEvent event,
                                         ToviEventLoopEventCallback callback,
                                         void* context);
void tovi_event_loop_subscribe_event_flag(ToviEventLoop* loop,
                                          ToviEventFlag* flag,
                                          ToviEventLoopEvent event,
                                          ToviEventLoopEventCallback callback,
                                          void* context);
// Safe inside the object's own callback. Not subscribed stops the system.
void tovi_event_loop_unsubscribe(ToviEventLoop* loop, void* object);
bool tovi_event_loop_is_subscribed(ToviEventLoop* loop, void* object);

// Runs `callback` later in the loop's thread.
void tovi_event_loop_pend_callback(ToviEventLoop* loop,
                                   ToviEventLoopPendingCallback callback,
                                   void* context);

// ORs `events` into the custom bits and wakes the loop; the callback gets all
// bits gathered since the last delivery at once. Any thread or interrupt.
void tovi_event_loop_set_custom_event(ToviEventLoop* loop, uint32_t events);
void tovi_event_loop_set_custom_event_callback(ToviEventLoop* loop,
                                               ToviEventLoopCustomCallback callback,
                                               void* context);

#ifdef __cplusplus
}
#endif

#include "tovi/core/event_loop_tick.h"
#include "tovi/core/event_loop_timer.h"
