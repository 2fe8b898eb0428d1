// Stream buffers: a byte ring behind one host mutex. A waiting reader is
// woken only once the trigger level is reached, like the processor kernel's.

#include <algorithm>
#include <vector>

#include "host_kernel_internal.h"

// A byte ring: `head` indexes the oldest unread byte and `used` counts the stored bytes. The free
// space starts at (head + used) mod capacity.
struct PortStreamBuffer {
    mutable std::mutex lock;
    std::condition_variable readable;
    std::condition_variable writable;
    std::vector<uint8_t> ring;
    size_t capacity;
    size_t trigger;
    size_t head = 0;
    size_t used = 0;

    // The trigger is clamped into 1..size so that a full buffer can always satisfy a waiting
    // reader. Example: with size 64, a trigger of 0 becomes 1 and a trigger of 100 becomes 64.
    PortStreamBuffer(size_t size, size_t trigger_level)
        : ring(size), capacity(size), trigger(std::clamp<size_t>(trigger_level, 1, size)) {}
};

extern "C" {

PortStreamBuffer* port_stream_buffer_create(size_t size, size_t trigger_level) {
    return new PortStreamBuffer(size, trigger_level);
}

void port_stream_buffer_delete(PortStreamBuffer* buffer) {
    delete buffer;
}

size_t port_stream_buffer_send(PortStreamBuffer* buffer,
                               const void* data,
                               size_t length,
                               uint32_t ticks) {
    std::unique_lock guard(buffer->lock);
    // The wait asks for room for at most the whole buffer, so a send longer than the capacity
    // waits only until the buffer is empty.
    size_t wanted = std::min(length, buffer->capacity);
    // The result of the wait is ignored. After a timeout the send writes whatever fits, possibly
    // nothing. Example: with capacity 16, used 10 and a length of 8, it writes 6 bytes and returns
    // 6.
    host::wait_for(guard, buffer->writable, ticks,
                   [&] { return buffer->capacity - buffer->used >= wanted; });
    size_t count = std::min(length, buffer->capacity - buffer->used);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for(size_t i = 0; i < count; i++) {
        buffer->ring[(buffer->head + buffer->used + i) % buffer->capacity] = bytes[i];
    }
    buffer->used += count;
    // Readers are woken only once the stored bytes reach the trigger, not for every byte written.
    bool wake = buffer->used >= buffer->trigger;
    if(count && wake) buffer->readable.notify_one();
    return count;
}

size_t port_stream_buffer_receive(PortStreamBuffer* buffer,
                                  void* data,
                                  size_t length,
                                  uint32_t ticks) {
    std::unique_lock guard(buffer->lock);
    // A reader waits only on an empty buffer. If any bytes are present, they are returned at once,
    // even below the trigger. After a timeout, whatever arrived is returned, possibly below the
    // trigger or zero bytes.
    if(buffer->used == 0) {
        host::wait_for(guard, buffer->readable, ticks,
                       [&] { return buffer->used >= buffer->trigger; });
    }
    size_t count = std::min(length, buffer->used);
    auto* bytes = static_cast<uint8_t*>(data);
    for(size_t i = 0; i < count; i++) {
        bytes[i] = buffer->ring[(buffer->head + i) % buffer->capacity];
    }
    buffer->head = (buffer->head + count) % buffer->capacity;
    buffer->used -= count;
    // Freed space wakes one writer only when bytes were actually taken out.
    if(count) buffer->writable.notify_one();
    return count;
}

size_t port_stream_buffer_available(const PortStreamBuffer* buffer) {
    std::lock_guard guard(buffer->lock);
    return buffer->used;
}

size_t port_stream_buffer_spaces(const PortStreamBuffer* buffer) {
    std::lock_guard guard(buffer->lock);
    return buffer->capacity - buffer->used;
}

}  // extern "C"
