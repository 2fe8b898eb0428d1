#pragma once

// Channel 0: the keys, the mode switch and the encoder that the coprocessor
// scans. Every press or release, switch move and encoder step goes to the
// main processor as one 4-byte report; nothing comes back.

#include <array>
#include <cstdint>
#include <string>

#include "link.h"
#include "services/input/input.h"
#include "timers.h"

namespace coproc {

class InputChannel {
public:
    InputChannel(Link& link, Timers& timers);

    // Names: "ok", "back", "start"; "orvo", "status", "off", "apps", "settings".
    static bool find_button(const std::string& name, InputButton& button);
    static bool find_position(const std::string& name, InputSwitchPosition& position);

    void press(InputButton button);
    void release(InputButton button);
    // Press now, release after `ms` milliseconds (0: at once).
    void hold(InputButton button, uint32_t ms);
    void move_switch(InputSwitchPosition position);
    // One report per step, +1 or -1 each.
    void turn(int32_t steps);

    // "buttons ok,back switch apps".
    std::string state() const;

private:
    void button_report(InputButton button, InputAction action);
    void report(const InputCommonEvent& event);

    Link& link_;
    Timers& timers_;
    std::array<bool, 3> held_{};
    std::array<Timers::Id, 3> release_timers_{};
    InputSwitchPosition position_ = InputSwitchPositionOrvo;
};

}  // namespace coproc
