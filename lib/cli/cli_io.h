#pragma once

// What a command's handler needs of the command line: write text, and learn
// that the user asked to stop. The shell hands each command this over the
// command's pipe.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    void (*write)(const char* text, void* context);
    // True once the user asked to stop (Ctrl+C) or the pipe broke.
    bool (*should_stop)(void* context);
    void* context;
} CliIo;

#ifdef __cplusplus
}
#endif
