// Counting semaphores behind one host mutex.

#include "host_kernel_internal.h"

// `count` stays within 0..max_count through take and give. Takers sleep on `given`.
struct PortSemaphore {
    mutable std::mutex lock;
    std::condition_variable given;
    uint32_t max_count;
    uint32_t count;
};

extern "C" {

PortSemaphore* port_semaphore_create(uint32_t max_count, uint32_t initial_count) {
    auto* semaphore = new PortSemaphore;
    semaphore->max_count = max_count;
    semaphore->count = initial_count;
    return semaphore;
}

void port_semaphore_delete(PortSemaphore* semaphore) {
    delete semaphore;
}

bool port_semaphore_take(PortSemaphore* semaphore, uint32_t ticks) {
    std::unique_lock guard(semaphore->lock);
    if(!host::wait_for(guard, semaphore->given, ticks, [&] { return semaphore->count > 0; })) {
        return false;
    }
    // The decrement happens under the same lock as the predicate check, so two takers cannot both
    // consume the last unit.
    semaphore->count--;
    return true;
}

bool port_semaphore_give(PortSemaphore* semaphore) {
    {
        std::lock_guard guard(semaphore->lock);
        // A give at the limit fails instead of raising count. Example: a semaphore with max 1
        // whose count is already 1 returns false.
        if(semaphore->count >= semaphore->max_count) return false;
        semaphore->count++;
        // One unit frees exactly one taker, so only one is woken, with the lock held.
        semaphore->given.notify_one();
    }
    return true;
}

uint32_t port_semaphore_count(const PortSemaphore* semaphore) {
    std::lock_guard guard(semaphore->lock);
    return semaphore->count;
}

}  // extern "C"
