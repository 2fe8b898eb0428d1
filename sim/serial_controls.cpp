// Controls of the serial ports: what each port is doing and what its line
// is attached to, and a terminal on a port for people.

#include <array>
#include <optional>
#include <string>

#include "control.h"
#include "controls.h"
#include "host_serial.h"

namespace sim {
namespace {

// Indexed by port id, so position 0 is usart1 and position 5 is usart6.
constexpr std::array<const char*, ToviHalSerialIdMax> kPortNames{"usart1", "usart2", "usart3",
                                                                 "uart4",  "uart5",  "usart6"};

// A port by number (0 to 5) or by name.
std::optional<ToviHalSerialId> parse_port(const std::string& text) {
    for(size_t id = 0; id < kPortNames.size(); id++) {
        // Matches the plain decimal index or the name, so "3" and "usart2"... more precisely "3"
        // and "uart4" both give port 3, while "03" matches neither.
        if(text == std::to_string(id) || text == kPortNames[id]) {
            return static_cast<ToviHalSerialId>(id);
        }
    }
    return std::nullopt;
}

const char* owner_text(host::SerialOwner owner) {
    // Free, and any value not listed, reads as "free".
    switch(owner) {
    case host::SerialOwner::Lent:
        return "lent";
    case host::SerialOwner::Log:
        return "log";
    case host::SerialOwner::Free:
        break;
    }
    return "free";
}

std::string padded(std::string text, size_t width) {
    // Pads to the width and then adds one space; longer text is not cut. For example,
    // padded("115200", 8) gives "115200" plus three spaces.
    if(text.size() < width) text.append(width - text.size(), ' ');
    return text + " ";
}

bool list_ports(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "serial takes no arguments";
        return false;
    }
    out += "port name   baud     owner attachment\n";
    for(size_t id = 0; id < kPortNames.size(); id++) {
        host::SerialPortStatus status = host::serial_status(static_cast<ToviHalSerialId>(id));
        // An uninitialised port shows "off" instead of a rate.
        std::string baud = status.initialized ? std::to_string(status.baud) : "off";
        out += padded(std::to_string(id), 4) + padded(kPortNames[id], 6) + padded(baud, 8) +
               padded(owner_text(status.owner), 5) + status.attachment + "\n";
    }
    return true;
}

// Runs `action` on the port named by the only argument.
template <typename Action>
ControlHandler on_port(const char* name, Action action) {
    // Captures the name, a string literal, and the action by value. Exactly one argument is
    // required.
    return [name, action](const ControlArgs& args, std::string& out) {
        std::optional<ToviHalSerialId> id = args.size() == 2 ? parse_port(args[1]) : std::nullopt;
        if(!id) {
            out = std::string(name) + " takes one port: 0 to 5 or its name (see serial)";
            return false;
        }
        return action(*id, out);
    };
}

}  // namespace

void register_serial_controls() {
    control_register({"serial", "",
                      "list the serial ports: rate, owner, what the line is attached to",
                      list_ports});
    control_register({"serial-pty", "<port>",
                      "attach a pseudo-terminal to a port and print its path",
                      on_port("serial-pty", [](ToviHalSerialId id, std::string& out) {
                          // An empty path means no pseudo-terminal could be made.
                          std::string path = host::serial_attach_pty(id);
                          if(path.empty()) {
                              out = "no pseudo-terminal available";
                              return false;
                          }
                          out = path + "\n";
                          return true;
                      })});
    control_register({"serial-detach", "<port>",
                      "detach the newest attachment of a port's line (e.g. a pseudo-terminal): "
                      "what it was attached to before has the line again",
                      on_port("serial-detach", [](ToviHalSerialId id, std::string&) {
                          // The detach has no result to check, so the control always reports
                          // success.
                          host::serial_detach(id);
                          return true;
                      })});
}

}  // namespace sim
