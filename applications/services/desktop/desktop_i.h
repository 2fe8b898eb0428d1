#pragma once

// The desktop service object, for the service body and tests, which run one
// desktop per test over the loader, GUI and input records.

#include <atomic>
#include <string>

#include "desktop.h"
#include "services/gui/gui.h"
#include "services/input/input.h"
#include "services/loader/loader.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/semaphore.h"
#include "tovi/core/string.h"

// The application the desktop starts next.
struct DesktopStartRequest {
    std::string name;
    std::string args;  // empty: none
};

typedef struct {
    const char* name;
    const char* args;  // null: none
} DesktopDefaultApp;

// The default application of each switch position, by position.
extern const DesktopDefaultApp desktop_default_apps[5];

// A black full-screen widget on the front display's system layer, faded in
// while a switch is in progress.
struct DesktopOverlay {
    Gui* gui = nullptr;
    Widget* dimmer = nullptr;
    bool show_requested = false;
};

// Waiting start requests at most; one more is refused.
#define DESKTOP_START_QUEUE_LENGTH 3

struct Desktop {
    ToviEventLoop* event_loop = nullptr;
    // Taken by the loader's hub callback when an application has stopped.
    ToviSemaphore* exit_semaphore = nullptr;
    ToviMessageQueue* input_queue = nullptr;  // switch positions, one byte each
    ToviMessageQueue* start_queue = nullptr;  // DesktopStartRequest pointers
    ToviEventLoopTimer* switch_timer = nullptr;
    ToviEventLoopTimer* start_timer = nullptr;
    ToviString* error_message = nullptr;
    Loader* loader = nullptr;
    Input* input = nullptr;
    ToviPubSub* input_events = nullptr;
    ToviPubSubSubscription* input_subscription = nullptr;
    ToviPubSubSubscription* loader_subscription = nullptr;
    DesktopOverlay overlay;
    DesktopStartRequest current_request;
    InputSwitchPosition switch_pos = InputSwitchPositionOrvo;
    std::atomic<bool> pin_current_app{false};
};

// Everything of the service's start but its record: opens "loader", "gui",
// "input" and "input_events", subscribes, and starts the switch's default
// application when none runs. The calling thread owns the loop and runs it.
Desktop* desktop_alloc(void);
// After the loop has stopped, in the owning thread.
void desktop_free(Desktop* desktop);
