#pragma once

// Host-only settings of the simulated board, made by the simulator before
// the firmware starts (and by tests). Firmware code never includes this
// header.

#ifdef __cplusplus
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

}  // namespace host
#endif
