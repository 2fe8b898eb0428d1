#pragma once

// The control interface of the simulated world: tests and people act on the
// device from outside (press keys, pull the SD card, read the battery-backed
// memory...) through a local socket in the data folder.
//
// Protocol: the client sends one command per line, words separated by
// blanks. The simulator answers with any number of output lines, then a
// last line that is either "ok" or "error: <reason>".
//
// Bounds, so that no client can make the simulator grow or stop serving:
// - A line has at most kControlLineMax bytes before its newline. A longer
//   one is answered "error: command line longer than ... bytes" as soon as
//   it passes the limit, without echoing it; the rest of that line is read
//   and dropped, and the connection goes on with the next line.
// - At most kControlClientsMax connections are served at once, each by a
//   thread of its own; one more is answered "error: too many control
//   connections ..." and closed.
// - Out of descriptors (or memory), accepting backs off briefly and tries
//   again: waiting connections are taken once some are free.
// - A connection that sends nothing, or takes no answer, for
//   kControlIdleTimeout is closed, so that silent clients cannot hold every
//   place.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

constexpr size_t kControlLineMax = 4096;
constexpr size_t kControlClientsMax = 16;
constexpr std::chrono::milliseconds kControlIdleTimeout{60000};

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

// The registered commands served on a socket, by a host thread that accepts
// and one thread per connection.
class ControlServer {
public:
    // Listens on `socket_path` (replacing a socket file left there); null
    // with a reason in `error` when it cannot. `idle` is for tests.
    static std::unique_ptr<ControlServer> start(
        const std::string& socket_path,
        std::string& error,
        std::chrono::milliseconds idle = kControlIdleTimeout);
    // Stops accepting, ends the open connections and waits for their
    // threads. Not from a command: it would wait for itself.
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

private:
    class State;
    explicit ControlServer(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

// The simulator's server for the life of the process. False with a reason
// in `error` when the socket cannot be opened.
bool control_start(const std::string& socket_path, std::string& error);

}  // namespace sim
