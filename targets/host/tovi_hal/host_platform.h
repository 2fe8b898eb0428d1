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

#ifdef __cplusplus
}

namespace host {

// The data folder, empty when none is set.
std::string platform_data_dir();

}  // namespace host
#endif
