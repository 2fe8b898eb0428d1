#pragma once

// Channel 3: the status lights. The coprocessor takes 4-byte commands
// (preset, then the colour's b, g, r) and runs the animation itself; here it
// keeps what the lights show, for the simulated world to read.

#include <cstdint>
#include <span>
#include <string>

#include "link.h"
#include "services/status_lights/status_lights.h"

namespace coproc {

class LightsChannel {
public:
    explicit LightsChannel(Link& link);

    // "preset 1 b 0 g 0 r 150 bytes 01 00 00 96 commands 3".
    std::string state() const;

private:
    void on_command(std::span<const uint8_t> payload);

    StatusLightsCommand current_{StatusLightsPresetOff, {0, 0, 0}};
    uint64_t commands_ = 0;
    uint64_t malformed_ = 0;
};

}  // namespace coproc
