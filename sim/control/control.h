#pragma once

// The control interface of the simulated world: tests and people act on the
// device from outside (press keys, pull the SD card, read the battery-backed
// memory...) through a local socket in the data folder.
//
// Protocol: the client sends one command per line, words separated by
// blanks. The simulator answers with any number of output lines, then a
// last line that is either "ok" or "error: <reason>".

#include <functional>
#include <string>
#include <vector>

namespace sim {

using ControlArgs = std::vector<std::string>;

// Runs a command; writes its output lines to `out` (each ending in "\n").
// Returns false with the reason in `out` when the command failed.
using ControlHandler = std::function<bool(const ControlArgs& args, std::string& out)>;

struct ControlCommand {
    std::string name;
    std::string usage;  // the arguments, e.g. "<pin> [0|1]"
    std::string help;   // one line
    ControlHandler run;
};

// Adds a command; a name used twice replaces the first.
void control_register(ControlCommand command);

// Runs one command line as the server does, for tests and the built-ins.
// Returns the whole answer including the last line.
std::string control_execute(const std::string& line);

// The socket's path for a data folder.
std::string control_socket_path(const std::string& data_dir);

// Serves the socket in a host thread of its own. False with a reason in
// `error` when the socket cannot be opened.
bool control_start(const std::string& socket_path, std::string& error);

}  // namespace sim
