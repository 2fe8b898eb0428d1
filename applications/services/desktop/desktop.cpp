/*
 * Keeps one application running through the loader, and does all its work in its own event loop.
 * Hub callbacks in other threads only post switch positions to the input queue or take the exit
 * semaphore. Start requests come as heap pointers through the start queue. The loop handlers fade
 * in a black overlay on the front display, wait until the switch is quiet, store the chosen
 * application in current_request and stop the running application. When the loader reports the
 * end, the handlers start current_request, reset it to the switch's default and fade the overlay
 * out. current_request is the only state that carries the choice from a request to the start.
 */
#include <memory>

#include "desktop_i.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"

namespace {

constexpr const char* kTag = "Desktop";
constexpr uint32_t kInputQueueLength = 8;
// Quiet time after the last switch movement, and the overlay's time to
// fade in before an application is replaced.
constexpr uint32_t kSwitchSettleMs = 300;
constexpr uint32_t kStartDelayMs = 300;
constexpr uint32_t kFadeMs = 100;
constexpr const char* kMessageApp = "message";

// ---- Overlay ----

void set_dimmer_opacity(void* object, int32_t value) {
    // Used both as a direct setter and as the animation's exec callback; its address is also the
    // key that lv_anim_delete uses to find fades running on the dimmer.
    lv_obj_set_style_opa(static_cast<lv_obj_t*>(object), static_cast<lv_opa_t>(value),
                         LV_PART_MAIN);
}

void overlay_alloc(DesktopOverlay& overlay, Gui* gui) {
    overlay.gui = gui;
    // Every widget and animation call in this file runs under the GUI lock.
    gui_lock(gui);
    Widget* root =
        gui_layer_get_root_widget(gui_get_layer(gui, GuiLayerIdSystem), GuiDisplayIdFront);
    overlay.dimmer = widget_alloc(root);
    // The background is fully black, but the object's opacity starts transparent, so the dimmer
    // covers nothing until it is faded in.
    widget_set_background_color(overlay.dimmer, Color{0, 0, 0}, 1.0f);
    set_dimmer_opacity(overlay.dimmer, LV_OPA_TRANSP);
    gui_unlock(gui);
}

void overlay_free(DesktopOverlay& overlay) {
    gui_lock(overlay.gui);
    // Running fades are deleted before the widget, so that no exec callback writes to a freed
    // object.
    lv_anim_delete(overlay.dimmer, set_dimmer_opacity);
    widget_free(overlay.dimmer);
    gui_unlock(overlay.gui);
}

void overlay_fade(DesktopOverlay& overlay, bool show) {
    // Records the target, not the current opacity: replace_behind_overlay uses it to decide
    // whether a fade-in has already been asked for.
    overlay.show_requested = show;
    gui_lock(overlay.gui);
    lv_obj_t* dimmer = &overlay.dimmer->obj;
    // Cancelling any fade in progress lets the new one start from the opacity the old one reached,
    // so a reversal halfway through does not jump.
    lv_anim_delete(dimmer, set_dimmer_opacity);
    lv_anim_t anim;
    lv_anim_init(&anim);
    lv_anim_set_var(&anim, dimmer);
    lv_anim_set_exec_cb(&anim, set_dimmer_opacity);
    lv_anim_set_values(&anim, lv_obj_get_style_opa(dimmer, LV_PART_MAIN),
                       show ? LV_OPA_COVER : LV_OPA_TRANSP);
    lv_anim_set_duration(&anim, kFadeMs);
    lv_anim_set_path_cb(&anim, lv_anim_path_ease_in_out);
    lv_anim_start(&anim);
    gui_unlock(overlay.gui);
}

// ---- Start requests ----

bool queue_request(Desktop* desktop, const char* name, const char* args) {
    auto request =
        std::make_unique<DesktopStartRequest>(DesktopStartRequest{name, args ? args : ""});
    DesktopStartRequest* pointer = request.get();
    // The queue stores only the pointer and the wait is zero: when three requests already wait,
    // this returns false and the unique_ptr deletes the request.
    if(tovi_message_queue_put(desktop->start_queue, &pointer, 0) != ToviStatusOk) return false;
    (void)request.release();  // the queue holds it now
    return true;
}

DesktopStartRequest default_request(InputSwitchPosition position) {
    // Indexed by the switch position; null args become an empty string, which means none.
    const DesktopDefaultApp& app = desktop_default_apps[position];
    return {app.name, app.args ? app.args : ""};
}

void start_current_request(Desktop* desktop) {
    const DesktopStartRequest& request = desktop->current_request;
    tovi_check(!request.name.empty());
    // Empty args reach the loader as null.
    const char* args = request.args.empty() ? nullptr : request.args.c_str();
    if(args) {
        TOVI_LOG_D(kTag, "Starting application '%s' with args '%s'", request.name.c_str(), args);
    } else {
        TOVI_LOG_D(kTag, "Starting application '%s' with no args", request.name.c_str());
    }
    // When the start fails, the loader writes the reason into error_message.
    LoaderStatus status =
        loader_start(desktop->loader, request.name.c_str(), args, desktop->error_message);
    if(status == LoaderStatusOk) {
        TOVI_LOG_D(kTag, "Switch interaction finished");
        // Only a successful start hides the overlay; after a failure it stays up until the message
        // application starts.
        overlay_fade(desktop->overlay, false);
        return;
    }
    const char* error = tovi_string_get_cstr(desktop->error_message);
    TOVI_LOG_D(kTag, "Error starting app: %s", error);
    // The message application shows the reason; were it missing itself, the
    // desktop would ask for it for ever.
    if(request.name == kMessageApp || !queue_request(desktop, kMessageApp, error)) {
        TOVI_LOG_E(kTag, "Cannot show the error: %s", error);
    }
}

void replace_application(Desktop* desktop) {
    switch(loader_stop(desktop->loader)) {
    case LoaderStatusOk:
        // Its end comes back as an application-stopped event.
        break;
    case LoaderStatusErrorAppNotRunning:
        // Nothing is running, so the request is started at once; it is then reset to the switch's
        // default, so the next end restarts that default and not the same request.
        start_current_request(desktop);
        desktop->current_request = default_request(desktop->switch_pos);
        break;
    case LoaderStatusErrorInternal:
        tovi_crash("Update app to support signals");
    default:
        tovi_crash("Unexpected loader status");
    }
}

// Fades in first and replaces once the overlay covers the front; with the
// overlay already up, at once.
void replace_behind_overlay(Desktop* desktop) {
    if(!desktop->overlay.show_requested) {
        overlay_fade(desktop->overlay, true);
        // When the timer fires, on_start_timer calls replace_application once the overlay has had
        // time to cover the front.
        tovi_event_loop_timer_start(desktop->start_timer, kStartDelayMs);
    } else {
        replace_application(desktop);
    }
}

// ---- Hub callbacks, in the publishers' threads ----

void on_input_event(const void* message, void* context) {
    auto* desktop = static_cast<Desktop*>(context);
    const auto* event = static_cast<const InputEvent*>(message);
    // Runs in the input publisher's thread; while pinned, or for anything but a press, the event
    // is dropped here.
    if(desktop->pin_current_app || event->type != InputTypePress) return;
    if(event->key < InputKeyOrvo || event->key > InputKeySettings) return;
    // The offset from InputKeyOrvo serves as the switch position and as the index into
    // desktop_default_apps, so the keys from InputKeyOrvo to InputKeySettings must follow the
    // order of those five entries.
    uint8_t position = event->key - InputKeyOrvo;
    // Zero wait, so the publisher never blocks; with eight positions waiting, the newest is lost.
    if(tovi_message_queue_put(desktop->input_queue, &position, 0) != ToviStatusOk) {
        TOVI_LOG_W(kTag, "Switch position dropped");
    }
}

void on_loader_event(const void* message, void* context) {
    auto* desktop = static_cast<Desktop*>(context);
    if(static_cast<const LoaderEvent*>(message)->type != LoaderEventTypeApplicationStopped) return;
    // Already taken: an end not yet handled is pending, and handling it
    // restarts an application for this end too.
    (void)tovi_semaphore_acquire(desktop->exit_semaphore, 0);
}

// ---- Loop handlers ----

void on_switch_moved(void* object, void* context) {
    auto* desktop = static_cast<Desktop*>(context);
    if(!desktop->overlay.show_requested) {
        TOVI_LOG_D(kTag, "Switch interaction started");
        overlay_fade(desktop->overlay, true);
    }
    uint8_t position;
    // Drains every waiting position, and only the last one counts.
    while(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &position, 0) ==
          ToviStatusOk) {
        desktop->switch_pos = static_cast<InputSwitchPosition>(position);
        TOVI_LOG_D(kTag, "Switch position updated");
    }
    // Restarted on each movement, so the switch settles 300 ms after the last one: moves at 0, 100
    // and 200 ms lead to a request at 500 ms.
    tovi_event_loop_timer_start(desktop->switch_timer, kSwitchSettleMs);
}

void on_switch_settled(void* context) {
    auto* desktop = static_cast<Desktop*>(context);
    const DesktopDefaultApp& app = desktop_default_apps[desktop->switch_pos];
    // Goes through the start queue like any other request, so it reaches current_request only
    // through on_start_request.
    if(!queue_request(desktop, app.name, app.args)) {
        TOVI_LOG_E(kTag, "Failed to queue %s", app.name);
    }
}

void on_start_request(void* object, void* context) {
    auto* desktop = static_cast<Desktop*>(context);
    DesktopStartRequest* pointer;
    while(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &pointer, 0) ==
          ToviStatusOk) {
        // The request is moved out and then deleted; when several wait, only the last one is kept.
        std::unique_ptr<DesktopStartRequest> request(pointer);
        desktop->current_request = std::move(*request);
    }
    replace_behind_overlay(desktop);
}

void on_start_timer(void* context) {
    // The overlay has been fading in for kStartDelayMs.
    replace_application(static_cast<Desktop*>(context));
}

void on_application_stopped(void* object, void* context) {
    auto* desktop = static_cast<Desktop*>(context);
    // Given back first: an application that ends while this one is being
    // replaced (one that returns at once) is seen as an end of its own.
    tovi_check(tovi_semaphore_release(static_cast<ToviSemaphore*>(object)) == ToviStatusOk);
    replace_behind_overlay(desktop);
}

}  // namespace

// Entries follow the InputSwitchPosition order and are looked up by position.
const DesktopDefaultApp desktop_default_apps[5] = {
    {"orvo", nullptr},       // InputSwitchPositionOrvo
    {"dummy", "Status"},     // InputSwitchPositionStatus
    {"soft_off", nullptr},   // InputSwitchPositionOff
    {"apps_menu", nullptr},  // InputSwitchPositionApps
    {"settings", nullptr},   // InputSwitchPositionSettings
};

Desktop* desktop_alloc(void) {
    auto* desktop = new Desktop{};
    desktop->event_loop = tovi_event_loop_alloc();
    // At most one count, and it starts available; the loader callback takes it to signal an end.
    desktop->exit_semaphore = tovi_semaphore_alloc(1, 1);
    desktop->input_queue = tovi_message_queue_alloc(kInputQueueLength, sizeof(uint8_t));
    desktop->start_queue =
        tovi_message_queue_alloc(DESKTOP_START_QUEUE_LENGTH, sizeof(DesktopStartRequest*));
    desktop->switch_timer = tovi_event_loop_timer_alloc(desktop->event_loop, on_switch_settled,
                                                        ToviEventLoopTimerTypeOnce, desktop);
    desktop->start_timer = tovi_event_loop_timer_alloc(desktop->event_loop, on_start_timer,
                                                       ToviEventLoopTimerTypeOnce, desktop);
    desktop->error_message = tovi_string_alloc();

    desktop->loader = static_cast<Loader*>(tovi_record_open(RECORD_LOADER));
    overlay_alloc(desktop->overlay, static_cast<Gui*>(tovi_record_open(RECORD_GUI)));
    desktop->input = static_cast<Input*>(tovi_record_open(RECORD_INPUT));
    // The switch is read once at start, so the first application matches its position.
    desktop->switch_pos = input_get_absolute_state(desktop->input).switch_position;

    tovi_event_loop_subscribe_message_queue(desktop->event_loop, desktop->input_queue,
                                            ToviEventLoopEventIn, on_switch_moved, desktop);
    tovi_event_loop_subscribe_message_queue(desktop->event_loop, desktop->start_queue,
                                            ToviEventLoopEventIn, on_start_request, desktop);
    tovi_event_loop_subscribe_semaphore(desktop->event_loop, desktop->exit_semaphore,
                                        ToviEventLoopEventOut, on_application_stopped, desktop);
    // The hubs are subscribed after the queues, the semaphore and the timers exist, so that no
    // callback posts to anything missing.
    desktop->loader_subscription =
        tovi_pubsub_subscribe(loader_get_pubsub(desktop->loader), on_loader_event, desktop);
    desktop->input_events = static_cast<ToviPubSub*>(tovi_record_open(RECORD_INPUT_EVENTS));
    desktop->input_subscription =
        tovi_pubsub_subscribe(desktop->input_events, on_input_event, desktop);

    desktop->current_request = default_request(desktop->switch_pos);
    // While the loader is locked nothing is started, and current_request keeps the default for the
    // next request or end.
    if(!loader_is_locked(desktop->loader)) {
        start_current_request(desktop);
        desktop->current_request = default_request(desktop->switch_pos);
    }
    return desktop;
}

void desktop_free(Desktop* desktop) {
    tovi_check(desktop);
    // The hub subscriptions go first, so that no publisher thread can post into the queues freed
    // below.
    tovi_pubsub_unsubscribe(desktop->input_events, desktop->input_subscription);
    tovi_record_close(RECORD_INPUT_EVENTS);
    tovi_pubsub_unsubscribe(loader_get_pubsub(desktop->loader), desktop->loader_subscription);
    tovi_event_loop_unsubscribe(desktop->event_loop, desktop->input_queue);
    tovi_event_loop_unsubscribe(desktop->event_loop, desktop->start_queue);
    tovi_event_loop_unsubscribe(desktop->event_loop, desktop->exit_semaphore);
    DesktopStartRequest* pointer;
    // The queue holds the only pointers to requests that are still waiting; each one is deleted
    // here.
    while(tovi_message_queue_get(desktop->start_queue, &pointer, 0) == ToviStatusOk) {
        delete pointer;
    }
    tovi_event_loop_timer_free(desktop->switch_timer);
    tovi_event_loop_timer_free(desktop->start_timer);
    // Freed before the GUI record is closed, because overlay_free still takes the GUI lock.
    overlay_free(desktop->overlay);
    tovi_record_close(RECORD_INPUT);
    tovi_record_close(RECORD_GUI);
    tovi_record_close(RECORD_LOADER);
    tovi_string_free(desktop->error_message);
    tovi_message_queue_free(desktop->start_queue);
    tovi_message_queue_free(desktop->input_queue);
    tovi_semaphore_free(desktop->exit_semaphore);
    tovi_event_loop_free(desktop->event_loop);
    delete desktop;
}

extern "C" {

bool desktop_replace_current_app(Desktop* desktop, const char* name, const char* args) {
    tovi_check(desktop && name);
    // Returns at once; the request reaches the loop through the start queue.
    return queue_request(desktop, name, args);
}

void desktop_pin_current_app(Desktop* desktop, bool pin) {
    tovi_check(desktop);
    // Atomic because on_input_event reads it in the input publisher's thread.
    desktop->pin_current_app = pin;
}

int32_t desktop_srv(void* context) {
    (void)context;
    Desktop* desktop = desktop_alloc();
    // The record appears only after desktop_alloc, including the first start, has finished.
    tovi_record_create(RECORD_DESKTOP, desktop);
    tovi_event_loop_run(desktop->event_loop);
    return 0;
}

}  // extern "C"
