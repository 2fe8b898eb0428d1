#pragma once

// Stream buffers: bytes from one writer to one reader; watchable by an event
// loop (In: at least one byte; Out: room for at least one byte). A watching
// loop is woken only once the trigger level is reached.

#include <stddef.h>

#include "tovi/core/base.h"
#include "tovi/core/event_loop_link.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ToviStreamBuffer ToviStreamBuffer;

// `size` non-zero. Not from interrupts.
ToviStreamBuffer* tovi_stream_buffer_alloc(size_t size, size_t trigger_level);
void tovi_stream_buffer_free(ToviStreamBuffer* buffer);
// Bytes written (fewer than `length` on timeout). Interrupt-safe.
size_t tovi_stream_buffer_send(ToviStreamBuffer* buffer,
                               const void* data,
                               size_t length,
                               ToviWait timeout);
// Bytes read (0 on timeout). Interrupt-safe.
size_t tovi_stream_buffer_receive(ToviStreamBuffer* buffer,
                                  void* data,
                                  size_t length,
                                  ToviWait timeout);
size_t tovi_stream_buffer_bytes_available(ToviStreamBuffer* buffer);
size_t tovi_stream_buffer_spaces_available(ToviStreamBuffer* buffer);

extern const ToviEventLoopContract tovi_stream_buffer_event_loop_contract;

#ifdef __cplusplus
}
#endif
