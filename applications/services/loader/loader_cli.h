#pragma once

// The "loader" command: "open <name> [args]" asks the desktop to switch to
// an application (a name with blanks is quoted; the rest of the line is the
// argument text), "kill" asks the running application to stop. The command
// line's pipe reaches the handler through CliIo, which the command's
// registration supplies.

#include "cli/cli_io.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs in the command's thread; `args` is the text after "loader".
void loader_cli_command(const CliIo* io, const char* args, void* context);

#ifdef __cplusplus
}
#endif
