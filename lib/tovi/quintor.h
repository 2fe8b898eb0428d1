#pragma once

// Start-up of the services and the rows of the tables that name every
// service, application, command and start hook of the firmware (the tables
// themselves are in applications/).

#include <stddef.h>
#include <stdint.h>

#include "tovi/core/thread.h"
#include "version/version.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    QuintorInternalApplicationFlagDefault = 0,
    // Lets the device sleep while the application runs.
    QuintorInternalApplicationFlagInsomniaSafe = 1,
} QuintorInternalApplicationFlag;

// A row of the service and application tables. The body gets the argument
// text (applications) or null (services) as its context.
typedef struct {
    ToviThreadCallback app;
    const char* name;   // thread name; the loader matches it
    const char* appid;  // the thread's appid; the loader matches it too
    uint32_t stack_size;
    QuintorInternalApplicationFlag flags;
} QuintorInternalApplication;

// The command line's flag set and execute callback; they move to the
// command line's own header when it arrives.
typedef enum {
    CliCommandFlagDefault = 0,
    CliCommandFlagParallelSafe = 1,
    CliCommandFlagInsomniaSafe = 2,
    CliCommandFlagDontAttachStdio = 4,
    CliCommandFlagUseShellThread = 8,
    CliCommandFlagExternal = 16,
} CliCommandFlag;

typedef struct PipeSide PipeSide;
typedef void (*QuintorCliCallback)(PipeSide* pipe, const char* args, void* context);

// A row of the command table.
typedef struct {
    QuintorCliCallback callback;
    const char* name;     // command word
    uint32_t stack_size;  // of the thread that runs the command
    CliCommandFlag flags;
} QuintorInternalCommandApplication;

typedef void (*QuintorInternalOnStartHook)(void);

// The Init thread's start-up: banner, boot mode, services, completion.
void quintor_init(void);
// The banner of one build record; `version` may be null.
void quintor_print_version(const char* target_name, const Version* version);
// Starts every row of QUINTOR_SERVICES, in table order, without waiting.
void quintor_init_services(void);

// One table of applications.
typedef struct {
    const QuintorInternalApplication* rows;
    size_t count;
} QuintorApplicationTable;

// The loader's look-up: the first row, in the order of `tables`, whose name
// or else appid equals `name` exactly; null when none does.
const QuintorInternalApplication* quintor_find_application_in(const QuintorApplicationTable* tables,
                                                              size_t table_count,
                                                              const char* name);
// The same over the settings, system, debug and user applications, in this
// order. Services are never found.
const QuintorInternalApplication* quintor_find_application(const char* name);

#ifdef __cplusplus
}
#endif
