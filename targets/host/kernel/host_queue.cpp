// Kernel queues: a ring of fixed-size items behind one host mutex.

#include <cstring>
#include <vector>

#include "host_kernel_internal.h"

// A ring of `length` slots, each `item_size` bytes. `head` is the slot of the oldest item and
// `count` is how many items are stored, so the next free slot is at (head + count) mod length.
struct PortQueue {
    mutable std::mutex lock;
    std::condition_variable not_empty;
    std::condition_variable not_full;
    size_t length;
    size_t item_size;
    size_t head = 0;
    size_t count = 0;
    std::vector<uint8_t> storage;

    PortQueue(size_t length_, size_t item_size_)
        : length(length_), item_size(item_size_), storage(length_ * item_size_) {}
};

extern "C" {

PortQueue* port_queue_create(size_t length, size_t item_size) {
    return new PortQueue(length, item_size);
}

void port_queue_delete(PortQueue* queue) {
    delete queue;
}

bool port_queue_send(PortQueue* queue, const void* item, uint32_t ticks) {
    std::unique_lock guard(queue->lock);
    if(!host::wait_for(guard, queue->not_full, ticks,
                       [&] { return queue->count < queue->length; })) {
        return false;
    }
    // Example: with length 4, head 3 and count 2, the tail is (3 + 2) % 4 = 1, so the ring wraps
    // to slot 1.
    size_t tail = (queue->head + queue->count) % queue->length;
    std::memcpy(&queue->storage[tail * queue->item_size], item, queue->item_size);
    queue->count++;
    // One item can satisfy only one receiver, so one is woken. The signal is sent under the lock,
    // so a woken receiver cannot delete the queue while this call still uses it.
    queue->not_empty.notify_one();
    return true;
}

bool port_queue_receive(PortQueue* queue, void* item, uint32_t ticks) {
    std::unique_lock guard(queue->lock);
    if(!host::wait_for(guard, queue->not_empty, ticks, [&] { return queue->count > 0; })) {
        return false;
    }
    // The oldest item is copied out and head moves past it, so items come out in the order they
    // were sent.
    std::memcpy(item, &queue->storage[queue->head * queue->item_size], queue->item_size);
    queue->head = (queue->head + 1) % queue->length;
    queue->count--;
    queue->not_full.notify_one();
    return true;
}

size_t port_queue_count(const PortQueue* queue) {
    std::lock_guard guard(queue->lock);
    return queue->count;
}

size_t port_queue_spaces(const PortQueue* queue) {
    std::lock_guard guard(queue->lock);
    // Free slots are the complement of count. Together with port_queue_count it always adds up to
    // length.
    return queue->length - queue->count;
}

}  // extern "C"
