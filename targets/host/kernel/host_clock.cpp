#include "host_clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "host_kernel.h"

namespace host {
namespace {

// The tick is continuous across scale changes: each change starts a new
// segment from the kernel time reached so far.
struct ClockState {
    std::mutex lock;
    RealClock::time_point segment_start = RealClock::now();
    double segment_start_us = 0;
    double scale = 1.0;

    double microseconds_at(RealClock::time_point when) const {
        std::chrono::duration<double, std::micro> real = when - segment_start;
        return segment_start_us + real.count() * scale;
    }
};

// The condition variables of the timed waits in progress, woken when the
// scale changes.
struct Watchers {
    std::mutex lock;
    std::vector<std::condition_variable*> cvs;
    std::atomic<uint64_t> generation{0};
};

Watchers& watchers() {
    static auto* watching = new Watchers;
    return *watching;
}

ClockState& state() {
    // Never destroyed: tasks may read the tick while the process exits.
    static auto* clock = new ClockState;
    return *clock;
}

}  // namespace

uint64_t clock_microseconds() {
    ClockState& clock = state();
    std::lock_guard guard(clock.lock);
    return static_cast<uint64_t>(clock.microseconds_at(RealClock::now()));
}

uint64_t clock_ticks() {
    return clock_microseconds() / 1000;
}

RealClock::duration clock_real_duration_us(uint64_t microseconds) {
    ClockState& clock = state();
    double scale;
    {
        std::lock_guard guard(clock.lock);
        scale = clock.scale;
    }
    std::chrono::duration<double, std::micro> real(static_cast<double>(microseconds) / scale);
    return std::chrono::duration_cast<RealClock::duration>(real);
}

uint64_t clock_boundary_after(uint32_t ticks) {
    // Count from the start of the current tick so that a wait of n ticks ends
    // at the n-th tick boundary, as a tick interrupt would end it.
    return (clock_microseconds() / 1000 + ticks) * 1000;
}

RealClock::time_point clock_deadline_at(uint64_t microseconds) {
    ClockState& clock = state();
    std::lock_guard guard(clock.lock);
    RealClock::time_point now = RealClock::now();
    double ahead_us = static_cast<double>(microseconds) - clock.microseconds_at(now);
    if(ahead_us <= 0) return now;
    std::chrono::duration<double, std::micro> real(ahead_us / clock.scale);
    return now + std::chrono::duration_cast<RealClock::duration>(real);
}

RealClock::time_point clock_deadline_after(uint32_t ticks) {
    return clock_deadline_at(clock_boundary_after(ticks));
}

ScaleWatch::ScaleWatch(std::condition_variable& cv)
    : cv_(&cv), generation_(watchers().generation.load()) {
    Watchers& all = watchers();
    std::lock_guard guard(all.lock);
    all.cvs.push_back(cv_);
}

ScaleWatch::~ScaleWatch() {
    Watchers& all = watchers();
    std::lock_guard guard(all.lock);
    all.cvs.erase(std::find(all.cvs.begin(), all.cvs.end(), cv_));
}

bool ScaleWatch::changed() const {
    return watchers().generation.load() != generation_;
}

void ScaleWatch::rearm() {
    generation_ = watchers().generation.load();
}

}  // namespace host

extern "C" void host_clock_set_scale(double scale) {
    if(!(scale > 0)) return;
    host::ClockState& clock = host::state();
    std::unique_lock guard(clock.lock);
    auto now = host::RealClock::now();
    clock.segment_start_us = clock.microseconds_at(now);
    clock.segment_start = now;
    clock.scale = scale;
    guard.unlock();

    host::Watchers& all = host::watchers();
    all.generation++;
    std::lock_guard watching(all.lock);
    for(std::condition_variable* cv : all.cvs)
        cv->notify_all();
}

extern "C" double host_clock_get_scale(void) {
    host::ClockState& clock = host::state();
    std::lock_guard guard(clock.lock);
    return clock.scale;
}

extern "C" uint32_t port_tick_get(void) {
    return static_cast<uint32_t>(host::clock_ticks());
}
