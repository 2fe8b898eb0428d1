#pragma once

// Software timers of the kernel: callbacks run in the timer-service thread
// (priority 2, small stack): keep them short and never block in them.
// An event loop has timers of its own, see event_loop_timer.h.

#include <stdint.h>

#include "tovi/core/base.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviTimerTypeOnce = 0,
    ToviTimerTypePeriodic = 1,
} ToviTimerType;

typedef void (*ToviTimerCallback)(void* context);

typedef struct ToviTimer ToviTimer;

// Callback required. Not from interrupts.
ToviTimer* tovi_timer_alloc(ToviTimerCallback callback, ToviTimerType type, void* context);
// Deletes the timer and waits until no callback can be running or pending.
void tovi_timer_free(ToviTimer* timer);
// (Re)starts with period `ticks` (ToviWaitForever stops the system);
// ToviStatusErrorResource when the command could not be queued.
ToviStatus tovi_timer_start(ToviTimer* timer, uint32_t ticks);
ToviStatus tovi_timer_stop(ToviTimer* timer);
bool tovi_timer_is_running(ToviTimer* timer);

// Runs `callback` in the timer-service thread after every command queued
// before it, and waits for it. Not from interrupts.
void tovi_timer_flush(void);

#ifdef __cplusplus
}
#endif
