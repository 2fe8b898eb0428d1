/*
 * Keeps one process-wide supply value and one listener behind a mutex. Set stores a new value and
 * notifies only when it differs, get returns a copy, and on_change swaps the listener.
 */
#include "usb_supply.h"

#include <mutex>

namespace sim {
namespace {

struct State {
    std::mutex lock;
    UsbSupply supply;
    std::function<void(const UsbSupply&)> listener;
};

State& state() {
    // Built on first use, so any caller order is fine.
    static State s;
    return s;
}

}  // namespace

bool operator==(const UsbSupply& a, const UsbSupply& b) {
    return a.present == b.present && a.voltage_mv == b.voltage_mv && a.current_ma == b.current_ma;
}

void usb_supply_set(const UsbSupply& supply) {
    State& s = state();
    std::function<void(const UsbSupply&)> listener;
    {
        std::lock_guard guard(s.lock);
        // An unchanged value returns early, so the listener does not fire.
        if(s.supply == supply) return;
        s.supply = supply;
        listener = s.listener;
    }
    // The listener is called on a copy taken under the lock, after the lock is released, so it may
    // itself call usb_supply_get or usb_supply_set without deadlocking.
    if(listener) listener(supply);
}

UsbSupply usb_supply_get() {
    State& s = state();
    std::lock_guard guard(s.lock);
    return s.supply;
}

void usb_supply_on_change(std::function<void(const UsbSupply&)> listener) {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.listener = std::move(listener);
}

}  // namespace sim
