/*
 * register_controls calls the fourteen area registration functions declared in controls.h, one
 * after another in a fixed alphabetical order, so each area's controls are registered once per
 * call.
 */
#include "controls.h"

namespace sim {

void register_controls() {
    register_board_controls();
    register_card_controls();
    register_clock_controls();
    register_coproc_controls();
    register_display_controls();
    register_display_state_controls();
    register_gpio_controls();
    register_light_controls();
    register_nvm_controls();
    register_power_controls();
    register_power_state_controls();
    register_sd_controls();
    register_serial_controls();
    register_usb_controls();
}

}  // namespace sim
