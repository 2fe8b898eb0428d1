#pragma once

// The host kernel's tick: milliseconds of the monotonic clock times the
// scale. Nothing wakes up to count; the tick is computed when it is read.

#include <chrono>
#include <condition_variable>
#include <cstdint>

namespace host {

using RealClock = std::chrono::steady_clock;

// Ticks since the clock was first read, without wrapping.
uint64_t clock_ticks();

// The kernel time, in microseconds, of the `ticks`-th tick boundary from
// now.
uint64_t clock_boundary_after(uint32_t ticks);
// The real time at which the kernel time `microseconds` comes, at the
// current scale.
RealClock::time_point clock_deadline_at(uint64_t microseconds);
// The real time at which `ticks` ticks from now will have passed.
RealClock::time_point clock_deadline_after(uint32_t ticks);

// Held by a thread for the length of a timed wait on `cv`: a change of the
// clock's scale wakes the condition variable, and changed() tells the
// waiter to work out its real deadline again. A change that comes between
// the waiter's last look at changed() and its falling asleep is missed: that
// wait then ends at its old real deadline.
class ScaleWatch {
public:
    explicit ScaleWatch(std::condition_variable& cv);
    ~ScaleWatch();
    ScaleWatch(const ScaleWatch&) = delete;
    ScaleWatch& operator=(const ScaleWatch&) = delete;

    bool changed() const;
    // Takes the current scale as seen.
    void rearm();

private:
    std::condition_variable* cv_;
    uint64_t generation_;
};

// Real duration of `microseconds` microseconds of kernel time.
RealClock::duration clock_real_duration_us(uint64_t microseconds);

// Kernel-time microseconds since the clock was first read.
uint64_t clock_microseconds();

}  // namespace host
