#pragma once

// What the USB-C port supplies to the board, as the charger sees it: the
// source model on the configuration channel sets it when a source is plugged,
// unplugged or changes its contract; the charger model reads it and learns
// of changes (to raise its VBUS interrupt). Thread-safe.

#include <cstdint>
#include <functional>

namespace sim {

struct UsbSupply {
    bool present = false;     // VBUS is up
    uint32_t voltage_mv = 0;  // the contract's (or plain USB's 5000)
    uint32_t current_ma = 0;  // what the source allows the board to draw
};

bool operator==(const UsbSupply& a, const UsbSupply& b);

void usb_supply_set(const UsbSupply& supply);
UsbSupply usb_supply_get();

// Called, outside the supply's lock, after every change made by
// usb_supply_set (not for a set that changes nothing). One listener: a new
// one replaces the old; an empty function removes it.
void usb_supply_on_change(std::function<void(const UsbSupply&)> listener);

}  // namespace sim
