#pragma once

// The front LED matrix on the simulated board: the LED chain model behind
// the matrix's data port and scan register. The simulator attaches it
// before the firmware starts; firmware code never sees it.

#include <memory>

#include "led_chain_model.h"

namespace sim {

// Attaches a fresh model, replacing one attached before. Returns it.
std::shared_ptr<LedChainModel> front_panel_attach();
// The attached model; null when none is.
std::shared_ptr<LedChainModel> front_panel_model();
// Takes it off the port. For tests.
void front_panel_detach();

}  // namespace sim
