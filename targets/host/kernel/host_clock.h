#pragma once

// The host kernel's tick: milliseconds of the monotonic clock times the
// scale. Nothing wakes up to count; the tick is computed when it is read.

#include <chrono>
#include <cstdint>

namespace host {

using RealClock = std::chrono::steady_clock;

// Ticks since the clock was first read, without wrapping.
uint64_t clock_ticks();

// The real time at which `ticks` ticks from now will have passed.
RealClock::time_point clock_deadline_after(uint32_t ticks);

// Real duration of `microseconds` microseconds of kernel time.
RealClock::duration clock_real_duration_us(uint64_t microseconds);

// Kernel-time microseconds since the clock was first read.
uint64_t clock_microseconds();

}  // namespace host
