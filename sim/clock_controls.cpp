// `clock [<scale>]`: the speed of the simulated world's clock against real
// time. Alone it prints the scale; with a number it sets it, within the same
// range as --time-scale. Waits already in progress keep the deadline they
// computed. The coprocessor program takes the board's speed when it starts,
// so it follows a new scale from its next start (reset, coproc-restart).

#include <charconv>
#include <string>

#include "control.h"
#include "controls.h"
#include "host_kernel.h"
#include "time_scale.h"

namespace sim {
namespace {

bool clock_control(const ControlArgs& args, std::string& out) {
    if(args.size() == 1) {
        // The shortest text that reads back as the same number.
        char text[32];
        auto written = std::to_chars(text, text + sizeof(text), host_clock_get_scale());
        out = std::string(text, written.ptr) + "\n";
        return true;
    }
    double scale = 0;
    if(args.size() != 2 || !parse_time_scale(args[1].c_str(), scale)) {
        out = "the time scale is a number from 0.01 to 1000";
        return false;
    }
    host_clock_set_scale(scale);
    return true;
}

}  // namespace

void register_clock_controls() {
    control_register({"clock", "[<scale>]",
                      "run the clock scale times faster than real time (0.01 to 1000; the "
                      "coprocessor follows from its next start); alone, the scale",
                      clock_control});
}

}  // namespace sim
