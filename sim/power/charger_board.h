#pragma once

// The charger on the simulated board: the BQ25798 model answers at 0xD6 on
// I2C bus 1, its interrupt output drives gpio_bq25798_irq (held high by the
// board's pull-up, pulled low for a moment by each interrupt) and its VBUS
// follows the USB supply (usb_supply.h). The simulator attaches it before the
// firmware starts; firmware code never sees it.

#include <functional>
#include <memory>

#include "bq25798_model.h"

namespace sim {

struct ChargerBoardHooks {
    // The board has lost its power: the simulator ends (see sim_main.cpp).
    std::function<void()> power_off;
    // The board's power was cycled: the firmware restarts.
    std::function<void()> power_reset;
};

// Attaches a fresh model, replacing one attached before. Returns it.
std::shared_ptr<Bq25798Model> charger_attach(ChargerBoardHooks hooks);
// The attached model; null when none is.
std::shared_ptr<Bq25798Model> charger_model();
// Takes it off the bus, the pin and the supply. For tests.
void charger_detach();

}  // namespace sim
