#pragma once

// The back panel on the simulated board: the SSD1320 model behind the back
// display's SPI handle with gpio_back_display_dc as its data/command line,
// supplied while gpio_back_display_vcc_en is driven high, and giving a
// rising edge on gpio_back_display_fr at each frame it scans (60 a second
// of kernel time) while it scans. The simulator attaches it before the
// firmware starts; firmware code never sees it.

#include <memory>

#include "ssd1320_model.h"

namespace sim {

enum class BackPanelFrameSignal {
    Running,  // a thread of the board pulses the line while the panel scans
    Manual,   // only back_panel_pulse_frame_signal() does (tests)
};

// Attaches a fresh model, replacing one attached before. Returns it.
std::shared_ptr<Ssd1320Model> back_panel_attach(BackPanelFrameSignal frame_signal);
// The attached model; null when none is.
std::shared_ptr<Ssd1320Model> back_panel_model();
// One frame pulse on the frame-signal line, handled by the firmware's pin
// interrupt when this returns.
void back_panel_pulse_frame_signal();
// Takes it off the bus and the pins and stops its pulses. For tests.
void back_panel_detach();

}  // namespace sim
