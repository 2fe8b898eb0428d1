#pragma once

// Host-only settings of the simulated board, made by the simulator before
// the firmware starts (and by tests). Firmware code never includes this
// header.

#ifdef __cplusplus
#include <functional>
#include <string>

extern "C" {
#endif

// The folder where the board keeps what survives a restart (the
// battery-backed memory...). Without one, nothing outlives the process.
void host_platform_set_data_dir(const char* path);

// A log level (a ToviLogLevel value) that wins over the one the early start
// derives from the debug flag; 0 (ToviLogLevelDefault) leaves it to the flag.
void host_platform_set_log_level(int level);
int host_platform_get_log_level(void);

#ifdef __cplusplus
}

namespace host {

// The data folder, empty when none is set.
std::string platform_data_dir();

// `name` inside the data folder, empty when none is set.
std::string platform_data_path(const std::string& name);

// A warning for the person running the simulator, on standard error as
// "<program>: warning: <text>". For what the board finds wrong with the data
// folder's files (and resets): that happens before the log has an output.
void platform_warn(const std::string& text);

// Makes `data_dir` this process's for as long as it lives, resets included:
// an exclusive lock on its "sim.lock", which records our pid. Taken before
// anything in the folder is touched (the control socket first of all), so a
// second simulator on the same folder stops before it disturbs the first.
// False with a reason in `error` (naming the folder and, when the lock file
// tells, the pid of the simulator that has it) when the folder is taken or
// the lock file cannot be made.
//
// The board's reset re-executes this program in the same process: the lock's
// descriptor is kept open across it (platform_keep_data_lock_across_exec)
// and its number and our pid are left in the environment, so that the new
// image takes the lock it already holds again instead of finding it held by
// "another" simulator. Child processes never inherit it.
bool platform_lock_data_dir(const std::string& data_dir, std::string& error);

// Right before the reset's exec: the data folder's lock survives it.
void platform_keep_data_lock_across_exec();

// Exit statuses of a board that stops: powered off (or stopped from
// outside), or waiting in the system boot loader (DFU), which the host
// cannot run.
constexpr int kBoardEndPoweredOff = 0;
constexpr int kBoardEndBootLoader = 3;

// What the simulator does right before the board ends the process (restore
// the terminal); one handler, a new one replaces the old.
void platform_set_end_handler(std::function<void()> handler);

// Ends the process as the board stops: the line "<program>: <why>" on
// standard output, the end handler, then exit with `status`. The caller has
// stopped the coprocessor's program.
[[noreturn]] void platform_end(const std::string& why, int status);

}  // namespace host
#endif
