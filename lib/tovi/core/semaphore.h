#pragma once

// Counting semaphores; watchable by an event loop (In: count above 0; Out:
// count below the maximum).

#include <stdint.h>

#include "tovi/core/base.h"
#include "tovi/core/event_loop_link.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ToviSemaphore ToviSemaphore;

// `max_count` non-zero and not below `initial_count`. Not from interrupts.
ToviSemaphore* tovi_semaphore_alloc(uint32_t max_count, uint32_t initial_count);
void tovi_semaphore_free(ToviSemaphore* semaphore);
// Interrupt-safe with timeout 0.
ToviStatus tovi_semaphore_acquire(ToviSemaphore* semaphore, ToviWait timeout);
// ToviStatusErrorResource when already at the maximum. Interrupt-safe.
ToviStatus tovi_semaphore_release(ToviSemaphore* semaphore);
uint32_t tovi_semaphore_get_count(ToviSemaphore* semaphore);
uint32_t tovi_semaphore_get_space(ToviSemaphore* semaphore);

extern const ToviEventLoopContract tovi_semaphore_event_loop_contract;

#ifdef __cplusplus
}
#endif
