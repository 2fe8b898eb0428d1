#pragma once

// Registers every control of the simulated world with the control interface.
// Each area of the board adds its controls in a function of its own, called
// from here.

namespace sim {

void register_controls();

// The areas.
void register_board_controls();
void register_card_controls();
void register_clock_controls();
void register_coproc_controls();
void register_display_controls();
void register_display_state_controls();
void register_gpio_controls();
void register_light_controls();
void register_nvm_controls();
void register_power_controls();
void register_power_state_controls();
void register_sd_controls();
void register_serial_controls();
void register_usb_controls();

}  // namespace sim
