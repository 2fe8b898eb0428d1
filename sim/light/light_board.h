#pragma once

// The light sensor on the simulated board: the BH1730 model answers at 0x52
// on I2C bus 1, beside the charger. The simulator attaches it before the
// firmware starts; firmware code never sees it.

#include <memory>

#include "bh1730_model.h"

namespace sim {

// Attaches a fresh model, replacing one attached before. Returns it.
std::shared_ptr<Bh1730Model> light_sensor_attach();
// The attached model; null when none is.
std::shared_ptr<Bh1730Model> light_sensor_model();
// Takes it off the bus. For tests.
void light_sensor_detach();

}  // namespace sim
