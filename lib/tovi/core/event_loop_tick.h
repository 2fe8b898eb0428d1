#pragma once

// The tick of an event loop: a callback at a fixed rate. A late loop catches
// up one tick per pass; passes in which a loop timer fired skip the tick.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ToviEventLoop ToviEventLoop;

typedef void (*ToviEventLoopTickCallback)(void* context);

// A callback needs a non-zero interval; a null callback disables the tick.
// The period restarts now. Owning thread only.
void tovi_event_loop_tick_set(ToviEventLoop* loop,
                              uint32_t interval,
                              ToviEventLoopTickCallback callback,
                              void* context);

#ifdef __cplusplus
}
#endif
