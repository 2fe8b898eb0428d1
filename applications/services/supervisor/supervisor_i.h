#pragma once

#include "services/gui/gui.h"
#include "services/gui/modules/label.h"
#include "services/intercom/intercom.h"
#include "services/power/power.h"
#include "services/storage/storage.h"
#include "supervisor.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/event_loop_timer.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/string.h"

#define SUPERVISOR_TAG "Supervisor"
#define SUPERVISOR_CRITICAL_COUNTDOWN_S 30
#define SUPERVISOR_LOW_WARNING_MS 5000

// Lower values win when several warnings hold.
typedef enum : uint8_t {
    SupervisorWarningTypeBatteryNotReady = 0,
    SupervisorWarningTypeBatteryCritical = 1,
    SupervisorWarningTypeStorageNoPartitions = 2,
    SupervisorWarningTypeStorageNoBackup = 3,
    SupervisorWarningTypeStorageNoExternal = 4,
    SupervisorWarningTypeBatteryLow = 5,
    SupervisorWarningTypeIntercomError = 6,
    SupervisorWarningTypeMax = 7,
} SupervisorWarningType;

typedef void (*SupervisorOkCallback)(Supervisor* supervisor);

typedef struct {
    const char* front_text;
    const char* back_text;
    bool input_locked;
    SupervisorOkCallback ok_callback;  // null for none
} SupervisorWarning;

extern const SupervisorWarning supervisor_warnings[SupervisorWarningTypeMax];

typedef enum : uint8_t {
    SupervisorEventTypeBatteryCriticalStart = 0,
    SupervisorEventTypeBatteryCriticalStop = 1,
    SupervisorEventTypeBatteryLowStart = 2,
    SupervisorEventTypeBatteryLowStop = 3,
    SupervisorEventTypeBatteryNotPresent = 4,
    SupervisorEventTypeBatteryPresent = 5,
    SupervisorEventTypeTickToDie = 6,
    SupervisorEventTypeIntercomError = 7,
    SupervisorEventTypeOKPressed = 8,
} SupervisorEventType;

typedef struct {
    SupervisorEventType type;
    ToviString* message;  // the intercom error's text, owned by the event
} SupervisorEvent;

// What the supervisor shows. Touched under the GUI lock only: the input
// callback reads it on the GUI thread.
typedef struct {
    Gui* gui;
    Label* front_label;  // null while nothing is shown
    Label* back_label;
    bool input_locked;
    SupervisorOkCallback ok_callback;
    uint32_t current_warnings;  // bit per SupervisorWarningType
} SupervisorGui;

struct Supervisor {
    ToviEventLoop* event_loop;
    ToviMessageQueue* message_queue;
    ToviEventLoopTimer* battery_low_timer;
    ToviEventLoopTimer* battery_critical_timer;
    size_t battery_critical_counter;
    Power* power;
    Storage* storage;
    Intercom* intercom;
    SupervisorGui gui;
};

// Under the GUI lock. Sets or clears the warning's bit and shows the
// warning that now wins, or nothing.
void supervisor_gui_set_warning(SupervisorGui* gui, SupervisorWarningType type, bool active);
// The warning shown, SupervisorWarningTypeMax for none.
SupervisorWarningType supervisor_gui_shown_warning(const SupervisorGui* gui);
// Under the GUI lock, with a warning shown: replaces its texts.
void supervisor_gui_set_text(SupervisorGui* gui, const char* front_text, const char* back_text);
// Consumes what the shown warning takes; queues OKPressed for its repair.
bool supervisor_gui_input(const InputEvent* event, void* context);

// The storage repairs of the warning table.
void supervisor_make_filesystem(Supervisor* supervisor);
void supervisor_format_backup(Supervisor* supervisor);
void supervisor_format_external(Supervisor* supervisor);
