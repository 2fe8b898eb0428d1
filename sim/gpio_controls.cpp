// Controls of the pins: read a named pin's level, drive an input from
// outside (as a button, a chip's interrupt line or a probe would), and list
// the named pins.

#include <cstdio>
#include <string>

#include "control.h"
#include "controls.h"
#include "host_gpio.h"

namespace sim {
namespace {

bool pin_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 2 && args.size() != 3) {
        out = "usage: pin <name> [0|1]";
        return false;
    }
    const GpioPin* pin = host::gpio_find_named_pin(args[1]);
    if(!pin) {
        out = "unknown pin " + args[1] + " (see pins)";
        return false;
    }
    if(args.size() == 2) {
        out = host::gpio_level(pin) ? "1\n" : "0\n";
        return true;
    }
    if(args[2] != "0" && args[2] != "1") {
        out = "the level is 0 or 1";
        return false;
    }
    if(host::gpio_mode(pin) == GpioModeOutputPushPull) {
        out = args[1] + " is a push-pull output: the processor drives it";
        return false;
    }
    host::gpio_drive_from_outside(pin, args[2] == "1");
    // The answer comes after the firmware has seen the edge.
    host::gpio_wait_interrupts();
    return true;
}

bool pins_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "pins takes no arguments";
        return false;
    }
    for(const host::GpioNamedPin& named : host::gpio_named_pins()) {
        char line[128];
        snprintf(line, sizeof(line), "%-34s %-4s %-21s %-9s %d\n", named.name,
                 host::gpio_pin_label(named.pin).c_str(),
                 host::gpio_mode_name(host::gpio_mode(named.pin)),
                 host::gpio_pull_name(host::gpio_pull(named.pin)),
                 host::gpio_level(named.pin) ? 1 : 0);
        out += line;
    }
    return true;
}

}  // namespace

void register_gpio_controls() {
    control_register({"pin", "<name> [0|1]",
                      "read a named pin's level, or drive it from outside (firing its interrupt)",
                      pin_control});
    control_register(
        {"pins", "", "list the named pins: port and pin, mode, pull, level", pins_control});
}

}  // namespace sim
