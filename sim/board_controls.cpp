// Controls of the board itself: the reset button.

#include <chrono>
#include <thread>

#include "control.h"
#include "controls.h"
#include "tovi_hal_power.h"

namespace sim {

void register_board_controls() {
    control_register({"reset", "", "press the reset button: the firmware restarts",
                      [](const ControlArgs& args, std::string& out) {
                          if(args.size() != 1) {
                              out = "reset takes no arguments";
                              return false;
                          }
                          // After the answer has gone out: the reset replaces
                          // the process.
                          std::thread([] {
                              std::this_thread::sleep_for(std::chrono::milliseconds(50));
                              tovi_hal_power_reset();
                          }).detach();
                          return true;
                      }});
}

}  // namespace sim
