// Kernel mutexes with an owner. The owner is the host thread, so a mutex
// also works before the scheduler starts, when no task is running.

#include <thread>

#include "host_kernel_internal.h"

struct PortMutex {
    mutable std::mutex lock;
    std::condition_variable released;
    bool recursive;
    std::thread::id owner_thread{};
    PortTask* owner_task = nullptr;
    uint32_t depth = 0;

    explicit PortMutex(bool recursive_) : recursive(recursive_) {}
};

extern "C" {

PortMutex* port_mutex_create(bool recursive) {
    return new PortMutex(recursive);
}

void port_mutex_delete(PortMutex* mutex) {
    delete mutex;
}

bool port_mutex_take(PortMutex* mutex, uint32_t ticks) {
    auto self = std::this_thread::get_id();
    std::unique_lock guard(mutex->lock);
    if(mutex->depth > 0 && mutex->owner_thread == self) {
        if(!mutex->recursive) {
            // A normal mutex taken twice by its owner deadlocks, as it does on
            // the processor; only a timeout gets the caller out.
            host::wait_for(guard, mutex->released, ticks, [] { return false; });
            return false;
        }
        mutex->depth++;
        return true;
    }
    if(!host::wait_for(guard, mutex->released, ticks, [&] { return mutex->depth == 0; })) {
        return false;
    }
    mutex->owner_thread = self;
    mutex->owner_task = port_task_current();
    mutex->depth = 1;
    return true;
}

bool port_mutex_give(PortMutex* mutex) {
    std::unique_lock guard(mutex->lock);
    if(mutex->depth == 0 || mutex->owner_thread != std::this_thread::get_id()) return false;
    if(--mutex->depth > 0) return true;
    mutex->owner_thread = {};
    mutex->owner_task = nullptr;
    mutex->released.notify_one();
    return true;
}

PortTask* port_mutex_get_owner(const PortMutex* mutex) {
    std::lock_guard guard(mutex->lock);
    return mutex->owner_task;
}

}  // extern "C"
