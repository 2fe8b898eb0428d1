#pragma once

// Private to the core: the calling conventions shared by the kernel objects.

#include "tovi/core/base.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"

namespace tovi {

// Allocation and freeing of kernel objects are for threads only.
inline void check_thread_context() {
    tovi_check(!tovi_kernel_is_irq_or_masked());
}

// Interrupts cannot wait: only timeout 0 is allowed there.
inline bool timeout_allowed(ToviWait timeout) {
    return timeout == 0 || !tovi_kernel_is_irq_or_masked();
}

// The result of a timed operation that obtained nothing or something.
inline ToviStatus timed_status(bool obtained, ToviWait timeout) {
    if(obtained) return ToviStatusOk;
    return timeout == 0 ? ToviStatusErrorResource : ToviStatusErrorTimeout;
}

// A critical section for the life of the object.
class CriticalSection {
public:
    CriticalSection() : info_(__tovi_critical_enter()) {}
    ~CriticalSection() { __tovi_critical_exit(info_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

private:
    ToviCriticalInfo info_;
};

}  // namespace tovi
