// orvobar-coproc: the radio coprocessor of the simulated board. The board
// starts it when the chip comes out of reset, with its lines on fixed
// descriptors (see targets/host/tovi_hal/host_coproc.h), and it ends when
// its link or side line goes away. One thread: a poll loop over the lines
// and the timers. Each intercom channel is a module of its own.

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console_channel.h"
#include "input_channel.h"
#include "lights_channel.h"
#include "link.h"
#include "side_line.h"
#include "time_scale.h"
#include "timers.h"

namespace {

using coproc::InputChannel;
using Words = coproc::SideLine::Words;

constexpr int kLinkFd = 3;
constexpr int kSideFd = 5;

// The world's controls are bounded so that no single request can flood the
// link or the chip's memory.
constexpr int32_t kMaxEncoderSteps = 1000;
constexpr int32_t kMaxHoldMs = 600000;

const char* const kUsage =
    "Usage: orvobar-coproc [--boot-loader] [--time-scale N]\n"
    "\n"
    "The radio coprocessor of orvobar-sim; the simulator starts it with its\n"
    "intercom link on descriptor 3, its boot loader line on 4 and the side line\n"
    "(interrupt line and controls) on 5. --time-scale runs its clock N times\n"
    "faster than real time, as the simulator's (0.01 to 1000, default 1).\n";

bool parse_int(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

struct Coprocessor {
    coproc::Timers timers;
    coproc::SideLine side;
    coproc::Link link;
    InputChannel input;
    coproc::LightsChannel lights;
    coproc::ConsoleChannel console;

    explicit Coprocessor(double time_scale)
        : timers(time_scale),
          side(
              kSideFd,
              [this](bool low) { on_main_line(low); },
              [this](const Words& words) { return control(words); }),
          link(kLinkFd, timers, [this](bool low) { side.pull_line(low); }),
          input(link, timers),
          lights(link),
          console(link, timers) {}

    void on_main_line(bool low) {
        // The falling edge of the main processor's pulse starts a sync.
        if(low) link.on_sync_request();
    }

    std::string control(const Words& words);
    std::string button_control(const Words& words);
    std::string fault_control(const Words& words);
};

const char* const kBackedUp =
    "error: the link is backed up: the main processor is not taking reports";

std::string Coprocessor::button_control(const Words& words) {
    const std::string& verb = words[0];
    InputButton button;
    if(words.size() < 2 || !InputChannel::find_button(words[1], button)) {
        return "error: " + verb + " takes a button: ok, back or start";
    }
    if(verb == "hold") {
        int32_t ms = 0;
        if(words.size() != 3 || !parse_int(words[2], ms) || ms < 0 || ms > kMaxHoldMs) {
            return "error: hold takes a button and milliseconds from 0 to " +
                   std::to_string(kMaxHoldMs);
        }
        if(!link.has_room(2)) return kBackedUp;
        input.hold(button, static_cast<uint32_t>(ms));
        return "ok";
    }
    if(words.size() != 2) return "error: " + verb + " takes one button";
    if(!link.has_room(verb == "click" ? 2 : 1)) return kBackedUp;
    if(verb == "press") {
        input.press(button);
    } else if(verb == "release") {
        input.release(button);
    } else {
        input.hold(button, 0);
    }
    return "ok";
}

std::string Coprocessor::fault_control(const Words& words) {
    if(words.size() != 2) return "error: fault takes corrupt, mute, unmute or resync";
    if(words[1] == "corrupt") {
        link.corrupt_next_frame();
    } else if(words[1] == "mute") {
        link.set_muted(true);
    } else if(words[1] == "unmute") {
        link.set_muted(false);
    } else if(words[1] == "resync") {
        link.request_resync();
    } else {
        return "error: unknown fault " + words[1];
    }
    return "ok";
}

std::string Coprocessor::control(const Words& words) {
    if(words.empty()) return "error: empty control";
    const std::string& verb = words[0];
    if(verb == "press" || verb == "release" || verb == "click" || verb == "hold") {
        return button_control(words);
    }
    if(verb == "switch") {
        InputSwitchPosition position;
        if(words.size() != 2 || !InputChannel::find_position(words[1], position)) {
            return "error: switch takes orvo, status, off, apps or settings";
        }
        if(!link.has_room(1)) return kBackedUp;
        input.move_switch(position);
        return "ok";
    }
    if(verb == "encoder") {
        int32_t steps = 0;
        if(words.size() != 2 || !parse_int(words[1], steps) || steps == 0 ||
           steps < -kMaxEncoderSteps || steps > kMaxEncoderSteps) {
            return "error: encoder takes a step count from -" + std::to_string(kMaxEncoderSteps) +
                   " to " + std::to_string(kMaxEncoderSteps) + ", not 0";
        }
        if(!link.has_room(static_cast<size_t>(std::abs(steps)))) return kBackedUp;
        input.turn(steps);
        return "ok";
    }
    if(verb == "input" && words.size() == 1) return "ok " + input.state();
    if(verb == "lights" && words.size() == 1) return "ok " + lights.state();
    if(verb == "link" && words.size() == 1) return "ok " + link.status();
    if(verb == "fault") return fault_control(words);
    return "error: unknown control " + verb;
}

// The boot loader of a later part: it keeps its lines and answers controls.
int run_boot_loader() {
    coproc::SideLine side(
        kSideFd, [](bool) {}, [](const Words&) { return std::string("ok boot-loader"); });
    while(!side.ended()) {
        pollfd entry{kSideFd, POLLIN, 0};
        if(poll(&entry, 1, -1) < 0 && errno != EINTR) return 1;
        if(entry.revents) side.on_ready();
    }
    return 0;
}

int run(double time_scale) {
    Coprocessor chip(time_scale);
    fcntl(kLinkFd, F_SETFL, fcntl(kLinkFd, F_GETFL) | O_NONBLOCK);
    // Out of reset, it asks for a synchronisation: a main processor that
    // is already running has lost the alignment with the chip's restart.
    chip.link.request_resync();
    while(!chip.side.ended() && !chip.link.ended()) {
        pollfd entries[2] = {{kSideFd, POLLIN, 0}, {kLinkFd, chip.link.poll_events(), 0}};
        // To the nanosecond: at a fast clock a millisecond of the world is
        // a microsecond here.
        timespec timeout{};
        timespec* until = nullptr;
        if(auto next = chip.timers.next()) {
            auto left = std::max(*next - coproc::Timers::Clock::now(),
                                 coproc::Timers::Clock::duration::zero());
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            until = &timeout;
        }
        if(ppoll(entries, 2, until, nullptr) < 0 && errno != EINTR) return 1;
        chip.timers.run_due();
        // The side line first: a sync request goes ahead of the leaders
        // that follow it on the link.
        if(entries[0].revents) chip.side.on_ready();
        if(entries[1].revents) chip.link.on_ready(entries[1].revents);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool boot_loader = false;
    double time_scale = 1.0;
    for(int i = 1; i < argc; i++) {
        if(strcmp(argv[i], "--boot-loader") == 0) {
            boot_loader = true;
        } else if(strcmp(argv[i], "--time-scale") == 0 && i + 1 < argc &&
                  sim::parse_time_scale(argv[i + 1], time_scale)) {
            i++;
        } else {
            fputs(kUsage, strcmp(argv[i], "--help") == 0 ? stdout : stderr);
            return strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    // The default slack of 50 us on every wake-up is 50 ms of the world at
    // the fastest clock.
    prctl(PR_SET_TIMERSLACK, 1UL);
    return boot_loader ? run_boot_loader() : run(time_scale);
}
