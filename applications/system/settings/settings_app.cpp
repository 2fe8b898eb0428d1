/*
 * Builds the settings application's frame, runs its event loop until asked to exit, then tears
 * everything down in reverse order. GUI-thread callbacks never call scene handlers themselves:
 * custom events go through event_queue and short Back presses through input_queue, both read on
 * the application's thread. The front display gives each scene a bare window; the back display
 * stacks a navigation bar above the scene window, whose location trail the scenes push and pop.
 * settings_app_alloc must finish before the loop runs, and settings_app_free runs only after the
 * loop returns.
 */
#include "settings_app.h"

#include "services/gui/scene_app.h"
#include "system/settings/scenes/settings_scene.h"
#include "system/settings/settings_app_i.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"

namespace {

constexpr const char* kHeaderImage = SETTINGS_IMAGES_PATH "settings_back_7x7.bin";
constexpr int32_t kNavBarHeight = 20;
constexpr int32_t kNavBarPadding = 6;
// Gap the back column leaves between the nav bar and the scene window.
constexpr int32_t kBackSpacing = 2;

// GUI thread, under its lock: a Short Back goes to the application's
// thread; everything else passes on.
bool on_back_key(const InputEvent* event, void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    // Only a short Back is taken here; returning false leaves every other key unconsumed.
    if(!settings_is_key(event, InputKeyBack, InputTypeShort)) return false;
    // Queued rather than handled here, because scene handlers belong on the application's thread.
    scene_app_send_key(app->input_queue, event, SETTINGS_TAG);
    return true;
}

// The start scene is the application's home: Back there does nothing, and
// the application ends only when the switch moves on.
void on_input_queue(void* object, void* context) {
    (void)object;
    auto* app = static_cast<SettingsApp*>(context);
    InputEvent event;
    // Reads with no wait until the queue is empty, so several presses since the last wakeup are
    // each handled.
    while(tovi_message_queue_get(app->input_queue, &event, 0) == ToviStatusOk) {
        // Presses on the start scene are still taken off the queue, just not acted on.
        if(scene_manager_get_current_scene_id(app->scene_manager) == SettingsAppSceneIdStart)
            continue;
        // The current scene sees this as a Back event; the sound and brightness scenes pop their
        // nav location and return false.
        scene_manager_handle_back_event(app->scene_manager);
    }
}

// One GUI lock covers the whole build, so the GUI thread never sees the Back callback or the
// windows half set up.
void build_frame(SettingsApp* app) {
    gui_lock(app->gui);
    GuiLayer* layer = gui_get_layer(app->gui, GuiLayerIdMain);
    gui_layer_add_input_callback(layer, on_back_key, app);
    app->front_scene_window = widget_alloc(gui_layer_get_root_widget(layer, GuiDisplayIdFront));

    Widget* back_root = gui_layer_get_root_widget(layer, GuiDisplayIdBack);
    app->back_container = flex_layout_alloc(back_root, FlexLayoutTypeColumn);
    flex_layout_set_spacing(app->back_container, kBackSpacing);
    Widget* column = flex_layout_get_base(app->back_container);
    app->back_nav_bar = nav_bar_alloc(column);
    Widget* bar = nav_bar_get_base(app->back_nav_bar);
    widget_set_height(bar, kNavBarHeight);
    widget_set_padding(bar, kNavBarPadding, kNavBarPadding, 0, 0);
    nav_bar_set_header_image(app->back_nav_bar, kHeaderImage);
    nav_bar_set_header_text(app->back_nav_bar, "SETTINGS");
    // Grow 0 keeps the bar at its set height; the scene window's grow of 1 gives it the rest of
    // the column.
    flex_layout_set_child_widget_grow(app->back_container, bar, 0);
    app->back_scene_window = widget_alloc(column);
    flex_layout_set_child_widget_grow(app->back_container, app->back_scene_window, 1);
    gui_unlock(app->gui);
}

SettingsApp* settings_app_alloc() {
    auto* app = new SettingsApp{};
    scene_app_loop_alloc({app->event_loop, app->input_queue, app->event_queue}, on_input_queue,
                         app->scene_manager, app);
    // SettingsAppSceneIdMax is the number of entries in settings_scenes.
    app->scene_manager = scene_manager_alloc(&settings_scenes, SettingsAppSceneIdMax, app);
    // The records are opened before build_frame and the first scene, which use the GUI and read
    // the audio and display services.
    app->gui = static_cast<Gui*>(tovi_record_open(RECORD_GUI));
    app->audio = static_cast<Audio*>(tovi_record_open(RECORD_AUDIO));
    app->front_display = static_cast<FrontDisplaySrv*>(tovi_record_open(RECORD_FRONT_DISPLAY));
    app->back_display = static_cast<BackDisplaySrv*>(tovi_record_open(RECORD_BACK_DISPLAY));

    // The frame must exist before the start scene, whose enter fills front_scene_window and
    // back_scene_window.
    build_frame(app);
    scene_manager_next_scene(app->scene_manager, SettingsAppSceneIdStart);
    return app;
}

void settings_app_free(SettingsApp* app) {
    // Exits the current scene, which removes its widgets and input callback.
    scene_manager_free(app->scene_manager);

    gui_lock(app->gui);
    // Removed after the scene is gone and before the windows are freed, so no Back press is queued
    // for a scene that no longer exists.
    gui_layer_remove_input_callback(gui_get_layer(app->gui, GuiLayerIdMain), on_back_key);
    widget_free(app->front_scene_window);
    flex_layout_free(app->back_container);
    gui_unlock(app->gui);

    // Records close in the reverse order of opening.
    tovi_record_close(RECORD_BACK_DISPLAY);
    tovi_record_close(RECORD_FRONT_DISPLAY);
    tovi_record_close(RECORD_AUDIO);
    tovi_record_close(RECORD_GUI);
    // The loop and its queues go last, after every sender has been removed.
    scene_app_loop_free({app->event_loop, app->input_queue, app->event_queue});
    delete app;
}

}  // namespace

void settings_send_custom_event(SettingsApp* app, uint32_t event) {
    tovi_check(app);
    scene_app_send_custom_event(app->event_queue, event, SETTINGS_TAG);
}

void settings_push_location(SettingsApp* app, const char* name) {
    tovi_check(app);
    tovi_check(name);
    gui_lock(app->gui);
    nav_bar_push_location(app->back_nav_bar, name);
    gui_unlock(app->gui);
}

void settings_pop_location(SettingsApp* app) {
    tovi_check(app);
    gui_lock(app->gui);
    nav_bar_pop_location(app->back_nav_bar);
    gui_unlock(app->gui);
}

void settings_show_nav_bar(SettingsApp* app, bool show) {
    tovi_check(app);
    gui_lock(app->gui);
    widget_set_visible(nav_bar_get_base(app->back_nav_bar), show);
    gui_unlock(app->gui);
}

extern "C" int32_t settings_app(void* context) {
    (void)context;
    SettingsApp* app = settings_app_alloc();
    // Blocks until the loop is asked to exit; the teardown then runs on this same thread, after
    // the last event.
    tovi_event_loop_run(app->event_loop);
    settings_app_free(app);
    return 0;
}
