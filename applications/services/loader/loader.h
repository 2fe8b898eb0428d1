#pragma once

// The loader service: exactly one application runs at a time. It finds an
// application in the tables by name or appid, starts it in its own thread,
// asks it to stop, learns when it has ended, and announces these moments on
// its hub. Record "loader"; thread "LoaderSrv".
//
// Every call waits for the loader's thread; none may be made from it.

#include <stdbool.h>

#include "tovi/core/pubsub.h"
#include "tovi/core/string.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_LOADER "loader"

typedef enum {
    LoaderStatusOk = 0,
    LoaderStatusErrorAppStarted = 1,
    LoaderStatusErrorAppNotRunning = 2,
    LoaderStatusErrorUnknownApp = 3,
    LoaderStatusErrorInternal = 4,
} LoaderStatus;

typedef enum {
    // An application is about to start.
    LoaderEventTypeApplicationBeforeLoad = 0,
    // Reserved; never published.
    LoaderEventTypeApplicationLoadFailed = 1,
    // The application's thread has ended and been released.
    LoaderEventTypeApplicationStopped = 2,
} LoaderEventType;

// Published on the loader's hub, from the loader's thread.
typedef struct {
    LoaderEventType type;
} LoaderEvent;

typedef struct Loader Loader;

// `name` is required; `args` may be null or empty (none). `error_message`,
// when given, receives "App started" or the reason of the failure.
LoaderStatus loader_start(Loader* loader,
                          const char* name,
                          const char* args,
                          ToviString* error_message);
// Ok when the running application accepted the stop request, AppNotRunning
// without one, Internal when it refused.
LoaderStatus loader_stop(Loader* loader);
// True, and the loader locked, when nothing runs and no lock is held.
bool loader_lock(Loader* loader);
// Releasing a lock that is not held stops the system.
void loader_unlock(Loader* loader);
// True while an application runs or a lock is held.
bool loader_is_locked(Loader* loader);
// True, with the running application's thread name in `name`, while one
// runs.
bool loader_get_application_name(Loader* loader, ToviString* name);
// The hub of LoaderEvent.
ToviPubSub* loader_get_pubsub(Loader* loader);

// Service thread body (the "LoaderSrv" row of the service table).
int32_t loader_srv(void* context);

#ifdef __cplusplus
}
#endif
