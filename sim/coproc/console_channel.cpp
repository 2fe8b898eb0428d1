/*
 * Runs a line-editing command console over the link's console channel. The constructor makes
 * on_message the channel's receiver. A Spawn opens the session and prints the prompt, and a
 * Disconnect closes it. Each Data byte goes through on_text, which echoes it and, on Enter, hands
 * the finished line to run. Every reply leaves through write, which cuts it into Data messages.
 * Data that arrives while no session is open is dropped.
 */
#include "console_channel.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace coproc {
namespace {

constexpr const char* kPrompt = "917>: ";
constexpr uint8_t kTypeSpawn = 0;
constexpr uint8_t kTypeDisconnect = 1;
constexpr uint8_t kTypeData = 2;
// The largest Data payload, since the six length bits of the status byte hold at most 63.
constexpr size_t kDataMax = 63;

}  // namespace

ConsoleChannel::ConsoleChannel(Link& link, const Timers& timers)
    : link_(link), timers_(timers), boot_(Timers::Clock::now()) {
    link.set_receiver(IntercomChannelCli,
                      [this](std::span<const uint8_t> message) { on_message(message); });
}

void ConsoleChannel::on_message(std::span<const uint8_t> message) {
    if(message.empty()) return;
    uint8_t type = message[0] >> 6;
    size_t length = message[0] & 0x3F;
    // Malformed messages are dropped: the size must match the length.
    if(message.size() != length + 1) return;
    if(type == kTypeSpawn && length == 0) {
        open_ = true;
        line_.clear();
        write(kPrompt);
    } else if(type == kTypeDisconnect && length == 0) {
        open_ = false;
    } else if(type == kTypeData && open_) {
        for(size_t i = 1; i < message.size(); i++)
            on_text(static_cast<char>(message[i]));
    }
}

void ConsoleChannel::on_text(char c) {
    if(c == '\r' || c == '\n') {
        write("\r\n");
        // line_ is emptied before run, so the next keystroke starts a fresh line whatever run
        // does.
        std::string line = std::exchange(line_, "");
        run(line);
        write(kPrompt);
    } else if(c == 0x7F || c == '\b') {
        if(line_.empty()) return;
        line_.pop_back();
        write("\b \b");
    } else if(c >= ' ') {
        line_.push_back(c);
        write(std::string(1, c));
    }
}

void ConsoleChannel::run(const std::string& line) {
    size_t start = line.find_first_not_of(' ');
    if(start == std::string::npos) return;
    // The first space-separated word is the command: for "  help me", start is 2 and the next
    // space is at 6, giving "help". With no later space, find returns npos and substr stops at the
    // end of the line.
    std::string command = line.substr(start, line.find(' ', start) - start);
    if(command == "help") {
        write(
            "Commands:\r\n\thelp - this list\r\n\tversion - firmware version\r\n"
            "\tuptime - seconds since start\r\n");
    } else if(command == "version") {
        write("orvobar-coproc " ORVOBAR_COPROC_VERSION "\r\n");
    } else if(command == "uptime") {
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timers_.world_since(boot_));
        write(std::to_string(seconds.count()) + " s\r\n");
    } else {
        write("Unknown command: " + command + "\r\n");
    }
}

void ConsoleChannel::write(const std::string& text) {
    for(size_t at = 0; at < text.size(); at += kDataMax) {
        size_t count = std::min(kDataMax, text.size() - at);
        std::vector<uint8_t> message;
        // A 100-character reply goes as two messages: status 0xBF with 63 bytes, then 0xA5 with 37
        // bytes.
        message.push_back(static_cast<uint8_t>((kTypeData << 6) | count));
        message.insert(message.end(), text.begin() + static_cast<ptrdiff_t>(at),
                       text.begin() + static_cast<ptrdiff_t>(at + count));
        link_.send(IntercomChannelCli, message);
    }
}

}  // namespace coproc
