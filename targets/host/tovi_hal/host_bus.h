#pragma once

// The clock gates of the simulated board as its peripheral models see them.
// Firmware code never includes this header.

#include <cstdint>

#include "tovi_hal_bus.h"

namespace host {

// How often the firmware has reset the peripheral since the process began.
uint32_t bus_reset_count(ToviHalBus bus);

}  // namespace host
