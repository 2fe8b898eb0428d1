#pragma once

// The loader service object and its messages, for the service body, the
// command and tests, which run one loader per test over a hub that outlives
// it.

#include <optional>
#include <string>

#include "loader.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/thread.h"

typedef enum {
    LoaderMessageTypeStart = 0,
    LoaderMessageTypeStop = 1,
    LoaderMessageTypeAppClosed = 2,
    LoaderMessageTypeLock = 3,
    LoaderMessageTypeUnlock = 4,
    LoaderMessageTypeIsLocked = 5,
    LoaderMessageTypeGetApplicationName = 6,
    LoaderMessageTypeMax = 7,
} LoaderMessageType;

typedef struct {
    const char* name;
    const char* args;           // null or empty: none
    ToviString* error_message;  // may be null
} LoaderMessageStartByName;

typedef struct {
    LoaderStatus value;
} LoaderMessageLoaderStatusResult;

typedef struct {
    bool value;
} LoaderMessageBoolResult;

// Copied by value into the loader's queue; the request's texts and the
// answers live in the requester's frame, which waits on `api_lock`.
typedef struct {
    ToviApiLock api_lock;  // null for the loader's own AppClosed
    LoaderMessageType type;
    union {
        LoaderMessageStartByName start;
        ToviString* application_name;  // GetApplicationName fills it
    };
    union {
        LoaderMessageLoaderStatusResult* status_value;
        LoaderMessageBoolResult* bool_value;
    };
} LoaderMessage;

// The running application; `thread` null when none runs.
struct LoaderAppData {
    std::optional<std::string> args;  // the loader's own copy, the thread's context
    ToviThread* thread = nullptr;
    bool insomniac = false;  // an insomnia count is held for it
    std::string name;        // its row's name, for the texts and the name query
};

struct Loader {
    ToviEventLoop* event_loop = nullptr;
    ToviThreadId event_loop_owner = nullptr;  // callers from it would wait for themselves
    ToviMessageQueue* queue = nullptr;        // one LoaderMessage
    ToviPubSub* pubsub = nullptr;             // LoaderEvent
    LoaderAppData app;
    bool locked = false;  // loader_lock without an application
};

// The loop (owned by the calling thread) and the queue, subscribed. Publishes
// on `pubsub`, which outlives the loader (hubs are never freed).
Loader* loader_alloc(ToviPubSub* pubsub);
// After the loop has stopped, in the owning thread, with no application
// running.
void loader_free(Loader* loader);
