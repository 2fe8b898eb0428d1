#pragma once

// Host-only: the radio coprocessor of the simulated board, a program of its
// own (orvobar-coproc) in a child process. It runs while the coprocessor is
// out of reset: started at power-on, stopped while the processor holds the
// reset line low and started again when the line is released (in its boot
// loader when boot-select is low then). Firmware code never includes this
// header.
//
// The board supervises the program: it reaps it whenever it ends and logs
// an end that nobody asked for, with its reason (exit status or signal).
//
// The child gets three sockets (see sim/coproc/README.md for the protocol):
//   fd 3  serial port 0, the intercom link (RTS/CTS, paced by the port);
//   fd 4  serial port 1, its boot loader line;
//   fd 5  the side line: the shared interrupt line gpio_917_irq both ways
//         ("irq 0" / "irq 1") and the controls of the simulated world
//         ("ctl <words>" answered by one "ans <text>" line).
// The interrupt line idles high (the board's pull-up); the processor's open
// drain and the coprocessor both pull it low.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace host {

// The program and its arguments; the coprocessor is powered on at once.
// Empty: no coprocessor (the lines stay as they are). Again: the old one
// is stopped first.
void coproc_start(const std::vector<std::string>& argv);

// Stops the program and forgets it (for tests).
void coproc_stop();

// The running program's process id, or -1 (in reset, or none).
pid_t coproc_pid();

// The chip's power cycled: the program is stopped (or reaped, if it ended
// by itself) and started again. False when there is no program to start.
bool coproc_restart();

// One line for people: "running pid N", "in reset", "dead: exited with
// status 3", or "none".
std::string coproc_state();

// Sends "ctl <line>" and waits for the answer. False with a reason in
// `answer` when no coprocessor runs or it did not answer within `timeout`.
bool coproc_control(const std::string& line,
                    std::string& answer,
                    std::chrono::milliseconds timeout);

// Blocks until the coprocessor has been started at least `count` times
// since coproc_start, or `timeout` passes; true when it has.
bool coproc_wait_started(unsigned count, std::chrono::milliseconds timeout);

}  // namespace host
