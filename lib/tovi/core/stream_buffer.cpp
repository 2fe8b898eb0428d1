/*
 * Wraps a kernel stream buffer so that an event loop can watch it through an event loop link. Send
 * notifies In only when the bytes waiting reach the trigger level. Receive notifies Out after any
 * successful read. The contract's level function answers from the current byte counts, so a
 * watching loop can check whether an event still holds.
 */
#include "tovi/core/stream_buffer.h"

#include <cstdlib>

#include "kernel_i.h"
#include "kernel_port.h"

// trigger_level is kept beside the kernel buffer so that send can compare the bytes waiting
// against it before notifying the link.
struct ToviStreamBuffer {
    PortStreamBuffer* buffer;
    size_t trigger_level;
    ToviEventLoopLink link;
};

namespace {

ToviEventLoopLink* get_link(void* object) {
    return &static_cast<ToviStreamBuffer*>(object)->link;
}

// Answers from the current counts. For example, a 16-byte buffer holding 3 bytes is both In and
// Out. Any other event stops the system.
bool get_level(void* object, ToviEventLoopEvent event) {
    auto* buffer = static_cast<ToviStreamBuffer*>(object);
    if(event == ToviEventLoopEventIn) return tovi_stream_buffer_bytes_available(buffer) > 0;
    if(event == ToviEventLoopEventOut) return tovi_stream_buffer_spaces_available(buffer) > 0;
    tovi_crash(nullptr);
}

}  // namespace

extern "C" {

const ToviEventLoopContract tovi_stream_buffer_event_loop_contract = {get_link, get_level};

ToviStreamBuffer* tovi_stream_buffer_alloc(size_t size, size_t trigger_level) {
    tovi::check_thread_context();
    tovi_check(size > 0);
    auto* buffer = static_cast<ToviStreamBuffer*>(malloc(sizeof(ToviStreamBuffer)));
    buffer->buffer = port_stream_buffer_create(size, trigger_level);
    buffer->trigger_level = trigger_level;
    return buffer;
}

void tovi_stream_buffer_free(ToviStreamBuffer* buffer) {
    tovi_check(buffer);
    tovi::check_thread_context();
    tovi_check(!buffer->link.item_in && !buffer->link.item_out);
    port_stream_buffer_delete(buffer->buffer);
    free(buffer);
}

size_t tovi_stream_buffer_send(ToviStreamBuffer* buffer,
                               const void* data,
                               size_t length,
                               ToviWait timeout) {
    tovi_check(buffer);
    // When this timeout may not be used in the current context, nothing is sent and 0 is returned.
    if(!tovi::timeout_allowed(timeout)) return 0;
    size_t sent = port_stream_buffer_send(buffer->buffer, data, length, timeout);
    // A watching loop wakes only once the trigger level is reached.
    if(sent > 0 && port_stream_buffer_available(buffer->buffer) >= buffer->trigger_level) {
        tovi_event_loop_link_notify(&buffer->link, ToviEventLoopEventIn);
    }
    return sent;
}

size_t tovi_stream_buffer_receive(ToviStreamBuffer* buffer,
                                  void* data,
                                  size_t length,
                                  ToviWait timeout) {
    tovi_check(buffer);
    if(!tovi::timeout_allowed(timeout)) return 0;
    size_t received = port_stream_buffer_receive(buffer->buffer, data, length, timeout);
    // Every byte read frees space, so Out is signalled after any read that returns data, with no
    // level to reach.
    if(received > 0) tovi_event_loop_link_notify(&buffer->link, ToviEventLoopEventOut);
    return received;
}

size_t tovi_stream_buffer_bytes_available(ToviStreamBuffer* buffer) {
    tovi_check(buffer);
    return port_stream_buffer_available(buffer->buffer);
}

size_t tovi_stream_buffer_spaces_available(ToviStreamBuffer* buffer) {
    tovi_check(buffer);
    return port_stream_buffer_spaces(buffer->buffer);
}

}  // extern "C"
