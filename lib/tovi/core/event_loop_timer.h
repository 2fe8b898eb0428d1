#pragma once

// Timers of an event loop: their callbacks run in the loop's thread. Start,
// restart, stop and free are requests that take effect in the loop's next
// pass, not at the call; only the owning thread makes them.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ToviEventLoop ToviEventLoop;
typedef struct ToviEventLoopTimer ToviEventLoopTimer;

typedef void (*ToviEventLoopTimerCallback)(void* context);

typedef enum {
    ToviEventLoopTimerTypeOnce = 0,
    ToviEventLoopTimerTypePeriodic = 1,
} ToviEventLoopTimerType;

typedef enum {
    ToviEventLoopTimerRequestNone = 0,
    ToviEventLoopTimerRequestStart = 1,
    ToviEventLoopTimerRequestStop = 2,
    ToviEventLoopTimerRequestFree = 3,
} ToviEventLoopTimerRequest;

ToviEventLoopTimer* tovi_event_loop_timer_alloc(ToviEventLoop* loop,
                                                ToviEventLoopTimerCallback callback,
                                                ToviEventLoopTimerType type,
                                                void* context);
// The memory is released when the loop applies the request; any request
// after this one stops the system.
void tovi_event_loop_timer_free(ToviEventLoopTimer* timer);
void tovi_event_loop_timer_start(ToviEventLoopTimer* timer, uint32_t interval);
// Starts again with the interval in effect.
void tovi_event_loop_timer_restart(ToviEventLoopTimer* timer);
void tovi_event_loop_timer_stop(ToviEventLoopTimer* timer);
// The interval in effect (a start's new interval only once applied). Any
// thread.
uint32_t tovi_event_loop_timer_get_interval(const ToviEventLoopTimer* timer);
bool tovi_event_loop_timer_is_running(const ToviEventLoopTimer* timer);

#ifdef __cplusplus
}
#endif
