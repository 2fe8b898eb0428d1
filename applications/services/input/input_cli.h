#pragma once

// The "input" command: "dump" prints every key event until the user stops
// it, "send <key> <type>" publishes one event straight on the hub. The
// command line's pipe reaches the handler through InputCliIo, which the
// command's registration supplies.

#include <stdbool.h>
#include <stdint.h>

#include "cli/cli_io.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef CliIo InputCliIo;

// Runs in the command's thread; `args` is the text after "input".
void input_cli_command(const InputCliIo* io, const char* args, void* context);

#ifdef __cplusplus
}
#endif
