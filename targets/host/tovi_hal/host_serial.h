#pragma once

// Host-only: the far ends of the simulated serial ports, for the simulated
// world and the tests. Each port's line ends in a wire: nothing, the
// simulator's standard output (the log port's own), a peer in this process,
// a child process or a pseudo-terminal. Attachments stack: a new one takes
// the line over, and when it is detached the one before it has the line
// again. Firmware code never includes this header.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tovi_hal_serial.h"

namespace host {

// Connects the port's line to a child process's standard input and output
// (a socket pair). Returns the child's id, or -1 when it cannot be started.
// Detaching ends the child.
pid_t serial_attach_process(ToviHalSerialId id, const std::vector<std::string>& argv);

// Connects the port's line to a new pseudo-terminal in raw mode and returns
// the path a terminal program opens, or "" when none is available.
std::string serial_attach_pty(ToviHalSerialId id);

// Detaches the newest attachment: the one before it has the line again if
// its far end is still there, else the board's own wire does (standard
// output on the log port, nothing on the others).
void serial_detach(ToviHalSerialId id);

// Lets the port's bytes cross the line without line time (false) or at
// the configured rate (true, the default). For benchmarks.
void serial_set_paced(ToviHalSerialId id, bool paced);

enum class SerialOwner { Free, Lent, Log };

struct SerialPortStatus {
    bool initialized;
    uint32_t baud;
    SerialOwner owner;
    std::string attachment;  // "none", "stdout", "peer", "process <pid> <program>", "pty <path>"
};
SerialPortStatus serial_status(ToviHalSerialId id);

// Who holds the port, as the serial control sees it. Any host thread.
SerialOwner serial_owner(ToviHalSerialId id);

// A peer in this process on the port's line for the life of the object:
// what it sends reaches the port's receiver at the port's rate, and like a
// device's receiver it keeps taking what the port transmits, unless held.
class SerialPeer {
public:
    using Milliseconds = std::chrono::milliseconds;

    explicit SerialPeer(ToviHalSerialId id);
    // Detaches this peer, wherever it is among the port's attachments.
    ~SerialPeer();
    SerialPeer(const SerialPeer&) = delete;
    SerialPeer& operator=(const SerialPeer&) = delete;

    // Sends what the line takes within `timeout`; returns the bytes sent. A
    // port with RTS flow control that cannot take more holds it back.
    size_t send(std::string_view bytes, Milliseconds timeout);
    // Stops taking bytes (true) or takes them again: a port with CTS flow
    // control is held back once a few kilobytes wait.
    void hold(bool held);
    // What the port sent, waiting up to `timeout` until `size` bytes came.
    std::string receive(size_t size, Milliseconds timeout);
    // What the port sent, waiting up to `timeout` until it contains `text`.
    std::string receive_until(std::string_view text, Milliseconds timeout);
    // What the port sent so far, without waiting.
    std::string receive_available();

private:
    void take_bytes();

    ToviHalSerialId id_;
    int fd_ = -1;
    int wake_fd_ = -1;
    uint64_t token_ = 0;

    std::mutex lock_;
    std::condition_variable changed_;
    std::string received_;
    bool held_ = false;
    bool stopping_ = false;
    std::thread receiver_;
};

}  // namespace host
