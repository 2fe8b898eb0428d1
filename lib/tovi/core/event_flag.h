#pragma once

// Event flags: 24 usable bits; watchable by an event loop (In: any bit set;
// Out: any bit clear). Options and error values are those of thread flags.

#include <stdint.h>

#include "tovi/core/base.h"
#include "tovi/core/event_loop_link.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOVI_EVENT_FLAG_BITS 0x00FFFFFFU

typedef struct ToviEventFlag ToviEventFlag;

ToviEventFlag* tovi_event_flag_alloc(void);
void tovi_event_flag_free(ToviEventFlag* flag);
// `flags` must fit in 24 bits. Returns the bits after setting; from an
// interrupt the setting is deferred to the timer-service thread and the call
// returns `flags`, or ToviFlagErrorResource when it could not be deferred.
uint32_t tovi_event_flag_set(ToviEventFlag* flag, uint32_t flags);
// Returns the bits before clearing (deferred like set from interrupts).
uint32_t tovi_event_flag_clear(ToviEventFlag* flag, uint32_t flags);
// Interrupt-safe.
uint32_t tovi_event_flag_get(ToviEventFlag* flag);
// Not from interrupts. Returns the bits seen at wake-up, or
// ToviFlagErrorTimeout / ToviFlagErrorResource (timeout 0).
uint32_t tovi_event_flag_wait(ToviEventFlag* flag,
                              uint32_t flags,
                              uint32_t options,
                              ToviWait timeout);

extern const ToviEventLoopContract tovi_event_flag_event_loop_contract;

#ifdef __cplusplus
}
#endif
