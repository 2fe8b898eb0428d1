/*
 * Wraps a kernel port mutex behind a handle. Acquire and release are refused from interrupts or
 * while interrupts are masked. Release checks the owner before it gives the mutex back, and
 * MutexHold pairs acquire and release over an object's scope.
 */
#include "tovi/core/mutex.h"

#include <cstdlib>

#include "kernel_i.h"
#include "kernel_port.h"

struct ToviMutex {
    PortMutex* mutex;
};

extern "C" {

ToviMutex* tovi_mutex_alloc(ToviMutexType type) {
    tovi::check_thread_context();
    tovi_check(type == ToviMutexTypeNormal || type == ToviMutexTypeRecursive);
    auto* mutex = static_cast<ToviMutex*>(malloc(sizeof(ToviMutex)));
    mutex->mutex = port_mutex_create(type == ToviMutexTypeRecursive);
    return mutex;
}

void tovi_mutex_free(ToviMutex* mutex) {
    tovi_check(mutex);
    tovi::check_thread_context();
    port_mutex_delete(mutex->mutex);
    free(mutex);
}

ToviStatus tovi_mutex_acquire(ToviMutex* mutex, ToviWait timeout) {
    tovi_check(mutex);
    if(tovi_kernel_is_irq_or_masked()) return ToviStatusErrorISR;
    return tovi::timed_status(port_mutex_take(mutex->mutex, timeout), timeout);
}

ToviStatus tovi_mutex_release(ToviMutex* mutex) {
    tovi_check(mutex);
    if(tovi_kernel_is_irq_or_masked()) return ToviStatusErrorISR;
    PortTask* owner = port_mutex_get_owner(mutex->mutex);
    // Releasing what another thread holds is a programming error.
    tovi_check(owner == nullptr || owner == port_task_current());
    // An unheld mutex reaches the port, and the port's refusal becomes ToviStatusErrorResource. A
    // holder other than the caller has already stopped the system above.
    return port_mutex_give(mutex->mutex) ? ToviStatusOk : ToviStatusErrorResource;
}

ToviThreadId tovi_mutex_get_owner(ToviMutex* mutex) {
    tovi_check(mutex);
    return port_mutex_get_owner(mutex->mutex);
}

}  // extern "C"

namespace tovi {

MutexHold::MutexHold(ToviMutex* mutex) : mutex_(mutex) {
    // The wait has no limit, so a failure here comes from the interrupt refusal or the port, and
    // it stops the system.
    tovi_check(tovi_mutex_acquire(mutex_, ToviWaitForever) == ToviStatusOk);
}

MutexHold::~MutexHold() {
    tovi_check(tovi_mutex_release(mutex_) == ToviStatusOk);
}

}  // namespace tovi
