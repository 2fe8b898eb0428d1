#pragma once

// One-shot timers of the coprocessor's single-threaded main loop. Delays are
// in the simulated world's time: the board runs its clock `scale` times
// faster than real time, and so does the chip.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace coproc {

class Timers {
public:
    using Clock = std::chrono::steady_clock;
    using Id = uint64_t;

    explicit Timers(double scale = 1.0) : scale_(scale) {}

    double scale() const { return scale_; }
    // The world's time that has passed since `start`.
    Clock::duration world_since(Clock::time_point start) const {
        return std::chrono::duration_cast<Clock::duration>((Clock::now() - start) * scale_);
    }

    Id after(Clock::duration delay, std::function<void()> callback);
    void cancel(Id id);
    std::optional<Clock::time_point> next() const;
    // Runs every timer that is due; a callback may add or cancel timers.
    void run_due();

private:
    struct Entry {
        Id id;
        std::function<void()> callback;
    };
    double scale_;
    std::multimap<Clock::time_point, Entry> entries_;
    Id next_id_ = 1;
};

}  // namespace coproc
