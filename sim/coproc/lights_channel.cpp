/*
 * Keeps the last well-formed status-lights command from its channel and counts the accepted ones.
 * state prints that command in decimal and again as its four raw bytes in hex.
 */
#include "lights_channel.h"

#include <cstdio>
#include <cstring>

namespace coproc {

LightsChannel::LightsChannel(Link& link) {
    link.set_receiver(IntercomChannelStatusLights,
                      [this](std::span<const uint8_t> payload) { on_command(payload); });
}

void LightsChannel::on_command(std::span<const uint8_t> payload) {
    // A payload of the wrong size, or one whose preset is at or past StatusLightsPresetMax, is
    // only counted, and current_ keeps the last good command.
    if(payload.size() != sizeof(StatusLightsCommand) || payload[0] >= StatusLightsPresetMax) {
        malformed_++;
        return;
    }
    memcpy(&current_, payload.data(), sizeof(current_));
    commands_++;
}

std::string LightsChannel::state() const {
    char text[128];
    snprintf(text, sizeof(text), "preset %u b %u g %u r %u bytes %02x %02x %02x %02x commands %llu",
             current_.preset, current_.color.b, current_.color.g, current_.color.r, current_.preset,
             current_.color.b, current_.color.g, current_.color.r,
             static_cast<unsigned long long>(commands_));
    return text;
}

}  // namespace coproc
