#pragma once

// Message queues: fixed-size messages copied by value; watchable by an event
// loop (In: a message waits; Out: a slot is free).
//
// Timed operations answer ToviStatusOk, ToviStatusErrorResource when nothing
// was obtained with timeout 0, ToviStatusErrorTimeout after a non-zero
// timeout. In interrupts only timeout 0 is allowed (else
// ToviStatusErrorParameter).

#include <stddef.h>
#include <stdint.h>

#include "tovi/core/base.h"
#include "tovi/core/event_loop_link.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ToviMessageQueue ToviMessageQueue;

// Both non-zero. Not from interrupts.
ToviMessageQueue* tovi_message_queue_alloc(uint32_t msg_count, uint32_t msg_size);
// Not from interrupts, and not while an event loop watches the queue.
void tovi_message_queue_free(ToviMessageQueue* queue);
ToviStatus tovi_message_queue_put(ToviMessageQueue* queue, const void* msg, ToviWait timeout);
ToviStatus tovi_message_queue_get(ToviMessageQueue* queue, void* msg, ToviWait timeout);
// Interrupt-safe.
uint32_t tovi_message_queue_get_count(ToviMessageQueue* queue);
uint32_t tovi_message_queue_get_space(ToviMessageQueue* queue);

extern const ToviEventLoopContract tovi_message_queue_event_loop_contract;

#ifdef __cplusplus
}
#endif
