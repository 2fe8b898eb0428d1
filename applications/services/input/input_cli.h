#pragma once

// The "input" command: "dump" prints every key event until the user stops
// it, "send <key> <type>" publishes one event straight on the hub. The
// command line's pipe reaches the handler through InputCliIo, which the
// command's registration supplies.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    void (*write)(const char* text, void* context);
    // True once the user asked to stop (Ctrl+C) or the pipe broke.
    bool (*should_stop)(void* context);
    void* context;
} InputCliIo;

// Runs in the command's thread; `args` is the text after "input".
void input_cli_command(const InputCliIo* io, const char* args, void* context);

#ifdef __cplusplus
}
#endif
