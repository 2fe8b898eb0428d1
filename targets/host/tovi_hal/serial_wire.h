#pragma once

// The far end of a simulated serial port's line: one file descriptor of the
// host that the port's bytes go to and come from. The port model keeps the
// timing and the flow control; a wire only moves bytes, never blocking
// (except on standard output, which must not lose a crash report).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class SerialWire {
public:
    enum class Kind { Stdout, Peer, Process, Pty };

    // The simulator's standard output; nothing comes back.
    static std::unique_ptr<SerialWire> standard_output();
    // A socket pair; `world_end` receives the other end, owned by the caller.
    static std::unique_ptr<SerialWire> socket_pair(int& world_end);
    // A child process with the line as its standard input and output. Null
    // when it cannot be started.
    static std::unique_ptr<SerialWire> process(const std::vector<std::string>& argv);
    // A pseudo-terminal in raw mode; path() names the side for people. Null
    // when none can be opened.
    static std::unique_ptr<SerialWire> pseudo_terminal();

    // Closes the line; a child process is ended and reaped.
    ~SerialWire();
    SerialWire(const SerialWire&) = delete;
    SerialWire& operator=(const SerialWire&) = delete;

    Kind kind() const { return kind_; }
    int fd() const { return fd_; }
    // Whether bytes can come from this end.
    bool sends() const { return kind_ != Kind::Stdout; }
    pid_t pid() const { return pid_; }
    const std::string& path() const { return path_; }
    // One word and its details, e.g. "pty /dev/pts/3".
    std::string description() const;
    // Whether the far end is still there: a socket's other end may have
    // closed (a child process that ended); standard output and a
    // pseudo-terminal, whose other side this end holds, always are.
    bool alive() const;

    // Up to `size` bytes that are there now: the count, 0 when none are
    // waiting, -1 when the other end is gone for good.
    ssize_t read_some(uint8_t* buffer, size_t size);
    // Hands over what the other end takes now: the count, 0 when it takes
    // nothing at the moment, -1 when it is gone.
    ssize_t write_some(const uint8_t* data, size_t size);
    // Whether a write of `size` bytes now would be taken whole.
    bool takes_whole(size_t size) const;

private:
    SerialWire(Kind kind, int fd) : kind_(kind), fd_(fd) {}

    Kind kind_;
    int fd_;
    int terminal_fd_ = -1;  // the pty's other side, held so the line never hangs up
    pid_t pid_ = -1;
    std::string path_;
};

}  // namespace host
