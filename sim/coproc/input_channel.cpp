/*
 * Turns button, switch and encoder requests into input reports for the main processor. It also
 * keeps which buttons are held and where the switch sits. Each action builds an InputCommonEvent
 * and sends its raw bytes through report on the input channel. hold arms a release timer on the
 * shared Timers and keeps its id per button. state reads the held flags and the switch position
 * back as text.
 */
#include "input_channel.h"

#include <chrono>
#include <utility>

namespace coproc {
namespace {

constexpr std::array<const char*, 3> kButtonNames = {"ok", "back", "start"};
constexpr std::array<const char*, 5> kPositionNames = {"orvo", "status", "off", "apps", "settings"};

template <typename Value, size_t Count>
bool find_name(const std::array<const char*, Count>& names, const std::string& name, Value& value) {
    for(size_t i = 0; i < Count; i++) {
        if(name == names[i]) {
            // The enum value is the index in the table, so the table's order must follow the
            // enum's numbering.
            value = static_cast<Value>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

InputChannel::InputChannel(Link& link, Timers& timers) : link_(link), timers_(timers) {}

bool InputChannel::find_button(const std::string& name, InputButton& button) {
    return find_name(kButtonNames, name, button);
}

bool InputChannel::find_position(const std::string& name, InputSwitchPosition& position) {
    return find_name(kPositionNames, name, position);
}

void InputChannel::press(InputButton button) {
    button_report(button, InputActionPress);
}

void InputChannel::release(InputButton button) {
    button_report(button, InputActionRelease);
}

void InputChannel::button_report(InputButton button, InputAction action) {
    // An id of 0 means no release is pending. A press or release of that button cancels an earlier
    // hold's release, so the newer request decides the button's state.
    if(release_timers_[button]) timers_.cancel(std::exchange(release_timers_[button], 0));
    held_[button] = action == InputActionPress;
    InputCommonEvent event{};
    event.device = InputDeviceButton;
    event.button.button = button;
    event.button.action = action;
    report(event);
}

void InputChannel::hold(InputButton button, uint32_t ms) {
    press(button);
    if(ms == 0) {
        release(button);
        return;
    }
    release_timers_[button] = timers_.after(std::chrono::milliseconds(ms), [this, button] {
        // The id is cleared before release, so button_report does not try to cancel the timer that
        // is running.
        release_timers_[button] = 0;
        release(button);
    });
}

void InputChannel::move_switch(InputSwitchPosition position) {
    position_ = position;
    InputCommonEvent event{};
    event.device = InputDeviceSwitch;
    event.switch_position.position = position;
    report(event);
}

void InputChannel::turn(int32_t steps) {
    // steps -3 sends three reports of -1 each; steps 2 sends two reports of +1.
    for(int32_t i = 0; i < (steps < 0 ? -steps : steps); i++) {
        InputCommonEvent event{};
        event.device = InputDeviceEncoder;
        event.encoder_steps = steps < 0 ? -1 : 1;
        report(event);
    }
}

std::string InputChannel::state() const {
    std::string buttons;
    for(size_t i = 0; i < held_.size(); i++) {
        if(!held_[i]) continue;
        if(!buttons.empty()) buttons += ",";
        buttons += kButtonNames[i];
    }
    return "buttons " + (buttons.empty() ? std::string("none") : buttons) + " switch " +
           kPositionNames[position_];
}

void InputChannel::report(const InputCommonEvent& event) {
    link_.send(IntercomChannelInput,
               std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&event), sizeof(event)));
}

}  // namespace coproc
