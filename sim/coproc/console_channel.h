#pragma once

// Channel 4: the coprocessor's own command console, reached from the main
// processor's remote console. Each transfer is one message: a status byte
// (type in bits 7..6: Spawn 0, Disconnect 1, Data 2; payload length in bits
// 5..0), then for Data up to 63 bytes of console text.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "link.h"
#include "timers.h"

namespace coproc {

class ConsoleChannel {
public:
    ConsoleChannel(Link& link, const Timers& timers);

private:
    void on_message(std::span<const uint8_t> message);
    void on_text(char c);
    void run(const std::string& line);
    void write(const std::string& text);

    Link& link_;
    const Timers& timers_;
    Timers::Clock::time_point boot_;
    bool open_ = false;
    std::string line_;
};

}  // namespace coproc
