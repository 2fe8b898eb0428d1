#pragma once

// Shared inside the host kernel: the task record, the interrupt lock and the
// blocking helper.

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>

#include "host_clock.h"
#include "kernel_port.h"

struct PortTask {
    std::string name;
    std::atomic<uint8_t> priority{0};
    std::atomic<PortTaskState> state{PortTaskStateReady};
    std::atomic<void*> locals[PORT_TASK_LOCAL_SLOTS]{};

    PortTaskEntry entry = nullptr;
    void* argument = nullptr;

    // Guards the notification words and the suspend/delete hand-shake.
    std::mutex lock;
    std::condition_variable wake;
    uint32_t notify_value[PORT_NOTIFY_WORDS]{};
    bool notify_pending[PORT_NOTIFY_WORDS]{};
    bool deleted = false;

    pthread_t thread{};
    bool adopted = false;  // a host thread the kernel did not create
    std::atomic<uintptr_t> stack_low{0};
    std::atomic<size_t> stack_size{0};
};

namespace host {

// One lock stands for the processor's interrupt mask: interrupt handlers hold
// it while they run, masked sections and critical sections hold it, and so
// does a suspended scheduler. Nothing may block while holding it.
std::recursive_mutex& interrupt_lock();

// Marks the calling task Blocked for the life of the object.
class BlockedScope {
public:
    BlockedScope();
    ~BlockedScope();
    BlockedScope(const BlockedScope&) = delete;
    BlockedScope& operator=(const BlockedScope&) = delete;

private:
    PortTask* task_;
};

// Waits on `cv` until `ready()` holds or `ticks` pass; `lock` is held on
// entry and exit. Returns the final value of ready().
//
// NOTE: every kernel object signals its condition variables with its lock
// held. A woken waiter may delete the object as soon as it returns (a flush
// does exactly that), so the signalling side must be done with the object
// before the waiter can get the lock.
template <typename Predicate>
bool wait_for(std::unique_lock<std::mutex>& lock,
              std::condition_variable& cv,
              uint32_t ticks,
              Predicate ready) {
    if(ready()) return true;
    if(ticks == 0) return false;
    BlockedScope blocked;
    if(ticks == PORT_WAIT_FOREVER) {
        cv.wait(lock, ready);
        return true;
    }
    // The deadline is kernel time: when the clock's scale changes on the
    // way, the real deadline is worked out again.
    const uint64_t target = clock_boundary_after(ticks);
    ScaleWatch watch(cv);
    for(;;) {
        if(cv.wait_until(lock, clock_deadline_at(target),
                         [&] { return ready() || watch.changed(); })) {
            if(ready()) return true;
            watch.rearm();
            continue;
        }
        if(clock_microseconds() >= target) return false;
    }
}

// A fault inside the kernel itself: report on stderr and halt.
[[noreturn]] void kernel_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Starts the timer-service task (at kernel start).
void timer_service_start();

}  // namespace host
