/*
 * Runs the supervisor's thread: power and intercom hub callbacks, two event-loop timers and the
 * GUI's Ok key only queue SupervisorEvent values, and one event loop drains that queue and turns
 * each event into a warning change, a countdown step or a repair. The warning bits, labels and Ok
 * callback live in SupervisorGui, so every change to them takes the GUI lock, and the input
 * callback on the GUI thread reads them. Startup allocates everything, sets the warnings that hold
 * at boot (battery not ready, storage areas missing) and then runs the loop, which must never
 * return.
 */
#include <cstdlib>
#include <new>

#include "supervisor_i.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"

namespace {

constexpr uint32_t kQueueLength = 8;
constexpr uint32_t kCriticalTickMs = 1000;

// Blocks the caller while all 8 slots are full; a failed put stops the device through tovi_check.
// On success the queue owns `message` until handle() frees it.
void post(Supervisor* supervisor, SupervisorEventType type, ToviString* message = nullptr) {
    SupervisorEvent event = {type, message};
    tovi_check(tovi_message_queue_put(supervisor->message_queue, &event, ToviWaitForever) ==
               ToviStatusOk);
}

// ---- Hub callbacks: only a message for the supervisor's thread ----

void on_power_event(const void* message, void* context) {
    SupervisorEventType type;
    // Power event types outside these six queue nothing.
    switch(static_cast<const PowerEvent*>(message)->type) {
    case PowerEventBatteryLowStart:
        type = SupervisorEventTypeBatteryLowStart;
        break;
    case PowerEventBatteryLowStop:
        type = SupervisorEventTypeBatteryLowStop;
        break;
    case PowerEventBatteryCriticalStart:
        type = SupervisorEventTypeBatteryCriticalStart;
        break;
    case PowerEventBatteryCriticalStop:
        type = SupervisorEventTypeBatteryCriticalStop;
        break;
    case PowerEventBatteryNotPresent:
        type = SupervisorEventTypeBatteryNotPresent;
        break;
    case PowerEventBatteryPresent:
        type = SupervisorEventTypeBatteryPresent;
        break;
    default:
        return;
    }
    post(static_cast<Supervisor*>(context), type);
}

// Only errors are forwarded; the text is copied into a new string, a null one as "", because the
// hub's message may not outlive this call.
void on_intercom_event(const void* message, void* context) {
    const auto* event = static_cast<const IntercomEvent*>(message);
    if(event->type != IntercomEventTypeError) return;
    post(static_cast<Supervisor*>(context), SupervisorEventTypeIntercomError,
         tovi_string_alloc_set_str(event->message ? event->message : ""));
}

// One-shot timer: the low-battery warning clears itself SUPERVISOR_LOW_WARNING_MS (5 s) after it
// started.
void on_battery_low_timer(void* context) {
    post(static_cast<Supervisor*>(context), SupervisorEventTypeBatteryLowStop);
}

// Periodic timer, once per kCriticalTickMs, driving the power-off countdown in tick_to_die().
void on_battery_critical_timer(void* context) {
    post(static_cast<Supervisor*>(context), SupervisorEventTypeTickToDie);
}

// ---- The supervisor's thread ----

void set_warning(Supervisor* supervisor, SupervisorWarningType type, bool active) {
    gui_lock(supervisor->gui.gui);
    supervisor_gui_set_warning(&supervisor->gui, type, active);
    gui_unlock(supervisor->gui.gui);
}

// Called once a second while the critical timer runs. The counter only advances while the critical
// warning is the one on screen, so the countdown pauses under a lower-valued warning.
void tick_to_die(Supervisor* supervisor) {
    gui_lock(supervisor->gui.gui);
    // Hidden behind a more urgent warning, the countdown waits.
    if(supervisor_gui_shown_warning(&supervisor->gui) != SupervisorWarningTypeBatteryCritical) {
        gui_unlock(supervisor->gui.gui);
        return;
    }
    supervisor->battery_critical_counter++;
    // Example: the counter is 0 after CriticalStart; the first tick gives 30 - 1 = 29 left, and
    // the 30th tick gives 0.
    const size_t left = SUPERVISOR_CRITICAL_COUNTDOWN_S - supervisor->battery_critical_counter;
    ToviString* front = tovi_string_alloc_printf("Connect charger\nPower off in %zu sec.", left);
    ToviString* back = tovi_string_alloc_printf(
        "Battery critical\nPlease connect charger\nPower off in %zu sec.", left);
    supervisor_gui_set_text(&supervisor->gui, tovi_string_get_cstr(front),
                            tovi_string_get_cstr(back));
    gui_unlock(supervisor->gui.gui);
    tovi_string_free(front);
    tovi_string_free(back);
    // Only the final tick, with 0 left, goes on to stop the timer and power off.
    if(left > 0) return;

    // The countdown ends here: a failed power-off leaves it at 0.
    tovi_event_loop_timer_stop(supervisor->battery_critical_timer);
    TOVI_LOG_I(SUPERVISOR_TAG, "Battery critical timeout reached");
    if(!power_off(supervisor->power)) TOVI_LOG_E(SUPERVISOR_TAG, "Power off failed");
}

void intercom_error(Supervisor* supervisor, ToviString* message) {
    const char* text = tovi_string_get_cstr(message);
    TOVI_LOG_E(SUPERVISOR_TAG, "Intercom error received: %s", text);
    gui_lock(supervisor->gui.gui);
    supervisor_gui_set_warning(&supervisor->gui, SupervisorWarningTypeIntercomError, true);
    // The bit is set either way; the message text replaces the table's back text only when this
    // warning wins, otherwise the winning warning's text stays.
    if(supervisor_gui_shown_warning(&supervisor->gui) == SupervisorWarningTypeIntercomError) {
        ToviString* back =
            tovi_string_alloc_printf("Intercom error\nPlease update firmware\n\"%s\"", text);
        supervisor_gui_set_text(&supervisor->gui,
                                supervisor_warnings[SupervisorWarningTypeIntercomError].front_text,
                                tovi_string_get_cstr(back));
        tovi_string_free(back);
    }
    gui_unlock(supervisor->gui.gui);
}

void ok_pressed(Supervisor* supervisor) {
    TOVI_LOG_I(SUPERVISOR_TAG, "OK pressed event received");
    gui_lock(supervisor->gui.gui);
    // The callback is copied under the lock and called after unlocking, because each repair takes
    // the GUI lock itself. It is null when the warning was cleared between the press and this
    // event, and the press then does nothing.
    SupervisorOkCallback callback = supervisor->gui.ok_callback;
    gui_unlock(supervisor->gui.gui);
    if(callback) callback(supervisor);
}

void handle(Supervisor* supervisor, SupervisorEvent& event) {
    switch(event.type) {
    case SupervisorEventTypeBatteryCriticalStart:
        TOVI_LOG_I(SUPERVISOR_TAG, "Battery critical warning received");
        set_warning(supervisor, SupervisorWarningTypeBatteryCritical, true);
        // The timer starts before the counter resets, but its first tick cannot run before this
        // case ends, because ticks are queued to this same thread.
        tovi_event_loop_timer_start(supervisor->battery_critical_timer, kCriticalTickMs);
        supervisor->battery_critical_counter = 0;
        break;
    case SupervisorEventTypeBatteryCriticalStop:
        TOVI_LOG_I(SUPERVISOR_TAG, "Clearing battery critical warning");
        tovi_event_loop_timer_stop(supervisor->battery_critical_timer);
        set_warning(supervisor, SupervisorWarningTypeBatteryCritical, false);
        break;
    case SupervisorEventTypeBatteryLowStart:
        TOVI_LOG_I(SUPERVISOR_TAG, "Battery low warning received");
        set_warning(supervisor, SupervisorWarningTypeBatteryLow, true);
        tovi_event_loop_timer_start(supervisor->battery_low_timer, SUPERVISOR_LOW_WARNING_MS);
        break;
    case SupervisorEventTypeBatteryLowStop:
        TOVI_LOG_I(SUPERVISOR_TAG, "Clearing battery low warning");
        tovi_event_loop_timer_stop(supervisor->battery_low_timer);
        set_warning(supervisor, SupervisorWarningTypeBatteryLow, false);
        break;
    case SupervisorEventTypeBatteryNotPresent:
        TOVI_LOG_I(SUPERVISOR_TAG, "Battery not present warning received");
        set_warning(supervisor, SupervisorWarningTypeBatteryNotReady, true);
        break;
    case SupervisorEventTypeBatteryPresent:
        TOVI_LOG_I(SUPERVISOR_TAG, "Battery present event received");
        set_warning(supervisor, SupervisorWarningTypeBatteryNotReady, false);
        break;
    case SupervisorEventTypeTickToDie:
        tick_to_die(supervisor);
        break;
    case SupervisorEventTypeIntercomError:
        intercom_error(supervisor, event.message);
        break;
    case SupervisorEventTypeOKPressed:
        ok_pressed(supervisor);
        break;
    }
    // Each event owns its message, whatever its type, so it is freed here after dispatch.
    if(event.message) tovi_string_free(event.message);
}

void on_queue(void* object, void* context) {
    auto* supervisor = static_cast<Supervisor*>(context);
    SupervisorEvent event;
    // A timeout of 0 drains every queued event on one wakeup without blocking.
    while(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &event, 0) ==
          ToviStatusOk) {
        handle(supervisor, event);
    }
}

void check_storage(Supervisor* supervisor) {
    const bool backup = storage_sd_status(supervisor->storage, "/bkp") == FSE_OK;
    const bool external = storage_sd_status(supervisor->storage, "/ext") == FSE_OK;
    // Only one storage warning is set, by precedence: both areas missing gives NoPartitions. None
    // is ever cleared here; each repair ends in a restart and a new check.
    if(!backup && !external) {
        TOVI_LOG_E(SUPERVISOR_TAG, "No partitions found");
        set_warning(supervisor, SupervisorWarningTypeStorageNoPartitions, true);
    } else if(!backup) {
        TOVI_LOG_E(SUPERVISOR_TAG, "Backup partition not found");
        set_warning(supervisor, SupervisorWarningTypeStorageNoBackup, true);
    } else if(!external) {
        TOVI_LOG_E(SUPERVISOR_TAG, "External partition not found");
        set_warning(supervisor, SupervisorWarningTypeStorageNoExternal, true);
    } else {
        TOVI_LOG_I(SUPERVISOR_TAG, "All partitions are OK");
    }
}

Supervisor* supervisor_alloc() {
    // Value-initialised, so every pointer, counter and warning bit starts at null or zero before
    // the fields are filled.
    auto* supervisor = new(malloc(sizeof(Supervisor))) Supervisor{};
    supervisor->event_loop = tovi_event_loop_alloc();
    supervisor->message_queue = tovi_message_queue_alloc(kQueueLength, sizeof(SupervisorEvent));
    supervisor->battery_low_timer = tovi_event_loop_timer_alloc(
        supervisor->event_loop, on_battery_low_timer, ToviEventLoopTimerTypeOnce, supervisor);
    supervisor->battery_critical_timer =
        tovi_event_loop_timer_alloc(supervisor->event_loop, on_battery_critical_timer,
                                    ToviEventLoopTimerTypePeriodic, supervisor);
    // The queue and the timers exist before any subscription below, so the first hub callback
    // already has somewhere to post.
    tovi_event_loop_subscribe_message_queue(supervisor->event_loop, supervisor->message_queue,
                                            ToviEventLoopEventIn, on_queue, supervisor);

    supervisor->power = static_cast<Power*>(tovi_record_open(RECORD_POWER));
    supervisor->gui.gui = static_cast<Gui*>(tovi_record_open(RECORD_GUI));
    supervisor->storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    supervisor->intercom = static_cast<Intercom*>(tovi_record_open(RECORD_INTERCOM));
    tovi_pubsub_subscribe(power_get_pubsub(supervisor->power), on_power_event, supervisor);
    tovi_pubsub_subscribe(intercom_get_pubsub(supervisor->intercom), on_intercom_event, supervisor);
    // Key presses reach supervisor_gui_input(), which gets the whole Supervisor and queues Ok
    // presses here.
    gui_layer_add_input_callback(gui_get_layer(supervisor->gui.gui, GuiLayerIdSystem),
                                 supervisor_gui_input, supervisor);
    return supervisor;
}

}  // namespace

extern "C" int32_t supervisor_start(void* context) {
    (void)context;
    Supervisor* supervisor = supervisor_alloc();
    // The battery's state at boot is checked directly, since power events only report changes.
    if(!power_is_battery_ready(supervisor->power))
        set_warning(supervisor, SupervisorWarningTypeBatteryNotReady, true);
    check_storage(supervisor);
    tovi_event_loop_run(supervisor->event_loop);
    // The event loop is meant to run for the device's whole life; its return is treated as fatal.
    tovi_crash("Supervisor loop ended");
}
