/*
 * Holds one-shot callbacks in a multimap keyed by real due time, so next() reads the earliest and
 * run_due() fires them in due order.
 */
#include "timers.h"

namespace coproc {

Timers::Id Timers::after(Clock::duration delay, std::function<void()> callback) {
    Id id = next_id_++;
    // Scale 4 turns a 100 ms world delay into 25 ms of real time.
    auto real = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, Clock::period>(static_cast<double>(delay.count()) / scale_));
    entries_.emplace(Clock::now() + real, Entry{id, std::move(callback)});
    return id;
}

void Timers::cancel(Id id) {
    for(auto it = entries_.begin(); it != entries_.end(); ++it) {
        if(it->second.id == id) {
            entries_.erase(it);
            return;
        }
    }
}

std::optional<Timers::Clock::time_point> Timers::next() const {
    if(entries_.empty()) return std::nullopt;
    return entries_.begin()->first;
}

void Timers::run_due() {
    while(!entries_.empty() && entries_.begin()->first <= Clock::now()) {
        // Taken out and erased first, so the callback may add or cancel timers freely.
        std::function<void()> callback = std::move(entries_.begin()->second.callback);
        entries_.erase(entries_.begin());
        callback();
    }
}

}  // namespace coproc
