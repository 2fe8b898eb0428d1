/*
 * Builds, runs and tears down the Orvo application: its event loop, scene manager, timer engine,
 * opened records and the widgets of both displays. Short Back presses travel from the GUI thread
 * through input_queue to the scene manager, and leaving the Start scene stops the loop. Engine
 * events arrive on another thread. orvo_post_timer_event stores their payload in timer_report
 * under a mutex and sets one bit per kind on the loop. on_timer_reports turns the set bits into
 * custom scene events in a fixed order. Freeing runs in roughly the reverse order of allocation:
 * scenes before the engine, widgets before the GUI record.
 */
#include "orvo_app.h"

#include <string>

#include "main/orvo/orvo_app_i.h"
#include "main/orvo/scenes/orvo_scene.h"
#include "services/gui/scene_app.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"

namespace {

constexpr const char* kHeaderImage = ORVO_ASSETS_PATH "images/header_orvo_39x16.bin";
constexpr int32_t kNavBarHeight = 20;
constexpr int32_t kBackSpacing = 2;

// The event loop's custom bits, one per kind of engine event.
uint32_t report_bit(OrvoTimerEventType type) {
    // One bit per engine event type; for example, a type of value 2 gives 4. The type must be
    // below 32 for the shift to fit.
    return 1u << type;
}

// Engine events in the order the engine itself reports them within one
// change: mode, state, time, end.
constexpr OrvoTimerEventType kReportOrder[] = {
    OrvoTimerEventTypeModeChanged,
    OrvoTimerEventTypeStateChanged,
    OrvoTimerEventTypeTick,
    OrvoTimerEventTypeIntervalEnded,
};

uint32_t custom_event_of(OrvoTimerEventType type) {
    // Maps each engine event to the matching custom scene event. Any other type, the interval end
    // included, gives IntervalEnded.
    switch(type) {
    case OrvoTimerEventTypeTick:
        return OrvoCustomEventTimerTick;
    case OrvoTimerEventTypeModeChanged:
        return OrvoCustomEventTimerModeChanged;
    case OrvoTimerEventTypeStateChanged:
        return OrvoCustomEventTimerStateChanged;
    default:
        return OrvoCustomEventTimerIntervalEnded;
    }
}

// GUI thread, under its lock: a Short Back goes to the application's
// thread; everything else passes on.
bool on_back_key(const InputEvent* event, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    if(event->key != InputKeyBack || event->type != InputTypeShort) return false;
    // Queued rather than handled here, because this runs on the GUI thread under its lock while
    // the scenes run on the application's thread.
    scene_app_send_key(app->input_queue, event, ORVO_TAG);
    return true;
}

void on_input_queue(void* object, void* context) {
    (void)object;
    auto* app = static_cast<OrvoApp*>(context);
    InputEvent event;
    // Drains the queue without waiting; anything other than a Short Back is skipped.
    while(tovi_message_queue_get(app->input_queue, &event, 0) == ToviStatusOk) {
        if(event.key != InputKeyBack || event.type != InputTypeShort) continue;
        if(!scene_manager_handle_back_event(app->scene_manager)) {
            // The Start scene was left: the application ends.
            tovi_event_loop_stop(app->event_loop);
            // Returns at once, so no queued press is handled after the stop.
            return;
        }
    }
}

void on_timer_reports(uint32_t events, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    // Checks the bits in kReportOrder, so a mode change and a tick set together reach the scene
    // mode first. Several posts of one kind before this runs share one bit and arrive as a single
    // event.
    for(OrvoTimerEventType type : kReportOrder) {
        if(events & report_bit(type)) {
            scene_manager_handle_custom_event(app->scene_manager, custom_event_of(type));
        }
    }
}

void load_settings(OrvoApp* app) {
    // On success, the loaded timer config goes to the engine. Otherwise the engine's own config
    // becomes the settings and is saved.
    if(orvo_settings_load(&app->settings)) {
        orvo_timer_set_config(app->orvo_timer, &app->settings.timer_config);
        return;
    }
    TOVI_LOG_W(ORVO_TAG, "Loading default settings");
    orvo_timer_get_config(app->orvo_timer, &app->settings.timer_config);
    // A failed save leaves the defaults in use.
    orvo_settings_save(&app->settings);
}

void build_frame(OrvoApp* app) {
    // All widget building happens under a single GUI lock.
    gui_lock(app->gui);
    GuiLayer* layer = gui_get_layer(app->gui, GuiLayerIdMain);
    // The Back hook lives on the main layer; orvo_app_free removes it before app is deleted.
    gui_layer_add_input_callback(layer, on_back_key, app);
    Widget* front_root = gui_layer_get_root_widget(layer, GuiDisplayIdFront);
    Widget* back_root = gui_layer_get_root_widget(layer, GuiDisplayIdBack);

    app->front_window = widget_alloc(front_root);
    app->transition_overlay = transition_overlay_alloc(front_root);
    transition_overlay_set_pressed_widget(app->transition_overlay, app->front_window);

    // The back display is a column: the nav bar gets a fixed 20 pixels with grow 0, and
    // back_window takes the remaining height with grow 1.
    app->back_container = flex_layout_alloc(back_root, FlexLayoutTypeColumn);
    flex_layout_set_spacing(app->back_container, kBackSpacing);
    Widget* column = flex_layout_get_base(app->back_container);
    app->nav_bar = nav_bar_alloc(column);
    Widget* bar = nav_bar_get_base(app->nav_bar);
    widget_set_height(bar, kNavBarHeight);
    widget_set_padding(bar, 2, 2, 0, 0);
    nav_bar_set_header_image(app->nav_bar, kHeaderImage);
    flex_layout_set_child_widget_grow(app->back_container, bar, 0);
    app->back_window = widget_alloc(column);
    flex_layout_set_child_widget_grow(app->back_container, app->back_window, 1);

    // The timer card sits directly on the back root, outside the column.
    app->timer_card = timer_card_alloc(back_root);
    gui_unlock(app->gui);
}

OrvoApp* orvo_app_alloc() {
    // Value-initialized, so every pointer and the report start zeroed.
    auto* app = new OrvoApp{};
    scene_app_loop_alloc({app->event_loop, app->input_queue, app->event_queue}, on_input_queue,
                         app->scene_manager, app);
    app->scene_manager = scene_manager_alloc(&orvo_scenes, OrvoAppSceneIdMax, app);
    app->orvo_timer = orvo_timer_alloc();
    app->status_lights = static_cast<StatusLights*>(tovi_record_open(RECORD_STATUS_LIGHTS));
    app->audio = static_cast<Audio*>(tovi_record_open(RECORD_AUDIO));
    app->gui = static_cast<Gui*>(tovi_record_open(RECORD_GUI));

    // Settings are in place before the Start scene is entered.
    load_settings(app);
    build_frame(app);

    // Report bits set by orvo_post_timer_event are delivered to on_timer_reports.
    tovi_event_loop_set_custom_event_callback(app->event_loop, on_timer_reports, app);
    orvo_set_status_lights(app, OrvoStatusLightsTypeOff);
    // The Start scene is entered last, once every field it may use is set.
    scene_manager_next_scene(app->scene_manager, OrvoAppSceneIdStart);
    return app;
}

void orvo_app_free(OrvoApp* app) {
    // The lights are turned off before anything else is released.
    orvo_set_status_lights(app, OrvoStatusLightsTypeOff);
    // Exits the current scene, which lets go of the engine first.
    scene_manager_free(app->scene_manager);
    orvo_timer_free(app->orvo_timer);

    gui_lock(app->gui);
    // Removed under the lock before app is deleted, so the GUI thread cannot call on_back_key with
    // a freed app.
    gui_layer_remove_input_callback(gui_get_layer(app->gui, GuiLayerIdMain), on_back_key);
    transition_overlay_free(app->transition_overlay);
    widget_free(app->front_window);
    // The card holds the GUI record: it goes before the record is closed.
    timer_card_free(app->timer_card);
    flex_layout_free(app->back_container);
    gui_unlock(app->gui);

    // Records close in the reverse order of opening, after their widgets are gone.
    tovi_record_close(RECORD_GUI);
    tovi_record_close(RECORD_AUDIO);
    tovi_record_close(RECORD_STATUS_LIGHTS);
    // The loop and queues go last, once the engine and the Back hook that post to them are gone.
    scene_app_loop_free({app->event_loop, app->input_queue, app->event_queue});
    delete app;
}

}  // namespace

void orvo_send_custom_event(OrvoApp* app, uint32_t event) {
    tovi_check(app);
    scene_app_send_custom_event(app->event_queue, event, ORVO_TAG);
}

void orvo_post_timer_event(OrvoApp* app, const OrvoTimerEvent* event) {
    tovi_check(app);
    tovi_check(event);
    // Rejects out-of-range types before they are used as a shift or a switch value.
    tovi_check(event->type < OrvoTimerEventTypeMax);
    {
        // Only the field of this event's kind is written, so the report holds the latest value of
        // each kind.
        std::lock_guard<std::mutex> hold(app->timer_report_lock);
        OrvoTimerReport& report = app->timer_report;
        switch(event->type) {
        case OrvoTimerEventTypeTick:
            report.time = event->time;
            break;
        case OrvoTimerEventTypeModeChanged:
            report.mode = event->mode;
            break;
        case OrvoTimerEventTypeStateChanged:
            report.state = event->state;
            break;
        default:
            // Every other in-range type, the interval end among them, sets is_force_ended.
            report.is_force_ended = event->is_force_ended;
            break;
        }
    }
    // Set only after the payload is stored, so the handler's orvo_get_timer_report already sees
    // the new value.
    tovi_event_loop_set_custom_event(app->event_loop, report_bit(event->type));
}

OrvoTimerReport orvo_get_timer_report(OrvoApp* app) {
    tovi_check(app);
    std::lock_guard<std::mutex> hold(app->timer_report_lock);
    // Returns a copy taken under the lock, so the caller gets a report that no concurrent post has
    // half-written.
    return app->timer_report;
}

void orvo_prepare_transition(OrvoApp* app, OrvoTransitionType type) {
    tovi_check(app);
    tovi_check(type < OrvoTransitionTypeMax);
    gui_lock(app->gui);
    // Picks this type's preset from orvo_transitions and shows the overlay; a later
    // orvo_start_transition starts it running.
    transition_overlay_set_preset(app->transition_overlay, &orvo_transitions[type]);
    transition_overlay_show(app->transition_overlay);
    gui_unlock(app->gui);
}

void orvo_start_transition(OrvoApp* app) {
    tovi_check(app);
    gui_lock(app->gui);
    transition_overlay_start(app->transition_overlay);
    gui_unlock(app->gui);
}

void orvo_set_status_lights(OrvoApp* app, OrvoStatusLightsType type) {
    tovi_check(app);
    tovi_check(type < OrvoStatusLightsTypeMax);
    // Sends the command stored for type in orvo_status_lights.
    status_lights_send_command(app->status_lights, &orvo_status_lights[type]);
}

void orvo_push_location(OrvoApp* app, const char* location_name) {
    tovi_check(app);
    tovi_check(location_name);
    gui_lock(app->gui);
    nav_bar_push_location(app->nav_bar, location_name);
    gui_unlock(app->gui);
}

void orvo_pop_location(OrvoApp* app) {
    tovi_check(app);
    gui_lock(app->gui);
    nav_bar_pop_location(app->nav_bar);
    gui_unlock(app->gui);
}

void orvo_play_sound(OrvoApp* app, const char* asset) {
    tovi_check(app);
    tovi_check(asset);
    // For example, "sounds/countdown_tick.snd" becomes ORVO_ASSETS_PATH followed by that name.
    const std::string path = std::string(ORVO_ASSETS_PATH) + asset;
    // A missing sound is silence; the audio service logs why.
    audio_play_file(app->audio, path.c_str());
}

extern "C" int32_t orvo_app(void* context) {
    (void)context;
    // Allocates, runs until the loop stops, then frees, all on this thread.
    OrvoApp* app = orvo_app_alloc();
    tovi_event_loop_run(app->event_loop);
    orvo_app_free(app);
    return 0;
}
