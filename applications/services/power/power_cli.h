#pragma once

// The "power" command: information on the battery, the charger and USB
// Power Delivery, charging on and off, the charge current, a Power Delivery
// voltage, power-off and the reboots. Runs on the record "power".

#include "cli/cli_io.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs in the command's thread; `args` is the text after "power".
void power_cli_command(const CliIo* io, const char* args, void* context);

#ifdef __cplusplus
}
#endif
