// Controls of the radio coprocessor's world: its keys, mode switch and
// encoder, the status lights it drives, and faults of its link for tests.
// Each is forwarded to the running orvobar-coproc on its side line.

#include <chrono>
#include <string>

#include "control.h"
#include "controls.h"
#include "host_coproc.h"

namespace sim {
namespace {

using namespace std::chrono_literals;

constexpr auto kAnswerTimeout = 5s;

// "ok [text]" becomes the text as an output line; "error: ..." the reason.
bool forward(const ControlArgs& args, std::string& out) {
    std::string line;
    for(const std::string& word : args)
        line += (line.empty() ? "" : " ") + word;
    std::string answer;
    if(!host::coproc_control(line, answer, kAnswerTimeout)) {
        out = answer;
        return false;
    }
    if(answer.rfind("error: ", 0) == 0) {
        out = answer.substr(7);
        return false;
    }
    if(answer.size() > 3) out = answer.substr(3) + "\n";
    return true;
}

// The control's own name, then the coprocessor's words.
ControlHandler forward_as(std::string verb) {
    return [verb](const ControlArgs& args, std::string& out) {
        ControlArgs words = args;
        words[0] = verb;
        return forward(words, out);
    };
}

// The board's view of the chip, then the link as the chip sees it.
bool chip_state(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "coproc takes no arguments";
        return false;
    }
    out = "chip " + host::coproc_state() + "\n";
    std::string answer;
    if(host::coproc_control("link", answer, kAnswerTimeout) && answer.rfind("ok ", 0) == 0) {
        out += "link " + answer.substr(3) + "\n";
    }
    return true;
}

bool restart_chip(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "coproc-restart takes no arguments";
        return false;
    }
    if(!host::coproc_restart()) {
        out = "there is no coprocessor program to start";
        return false;
    }
    return true;
}

}  // namespace

void register_coproc_controls() {
    control_register({"press", "<ok|back|start>", "press a button and keep it down", forward});
    control_register({"release", "<ok|back|start>", "let a pressed button go", forward});
    control_register({"click", "<ok|back|start>", "press and release a button", forward});
    control_register(
        {"hold", "<ok|back|start> <ms>", "press a button for ms milliseconds", forward});
    control_register(
        {"switch", "<orvo|status|off|apps|settings>", "move the mode switch", forward});
    control_register({"encoder", "<steps>",
                      "turn the encoder by -1000 to 1000 steps (negative: down)", forward});
    control_register({"keys", "", "the buttons held and the switch position", forward_as("input")});
    control_register(
        {"lights", "", "what the status lights show: preset, colour (b g r), bytes", forward});
    control_register({"coproc", "",
                      "the coprocessor: its program (running, in reset, dead and why) and the "
                      "link's state and frame counts",
                      chip_state});
    control_register({"coproc-restart", "",
                      "power-cycle the coprocessor: its program is stopped (or reaped) and "
                      "started again",
                      restart_chip});
    control_register({"coproc-fault", "<corrupt|mute|unmute|resync>",
                      "break the coprocessor's link: corrupt its next frame, stop or resume "
                      "answering, ask for a re-sync",
                      forward_as("fault")});
}

}  // namespace sim
