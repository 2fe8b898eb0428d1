#pragma once

// The settings application's object and the helpers its scenes share. Used
// on the application's thread unless a comment says otherwise.

#include "services/audio/audio.h"
#include "services/back_display/back_display.h"
#include "services/front_display/front_display.h"
#include "services/gui/gui.h"
#include "services/gui/modules/flex_layout.h"
#include "services/gui/modules/nav_bar.h"
#include "services/gui/scene_manager.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"

#define SETTINGS_TAG "Settings"
#define SETTINGS_IMAGES_PATH "/ext/apps_assets/settings/images/"
#define SETTINGS_SOUNDS_PATH "/ext/apps_assets/settings/sounds/"

typedef struct SettingsApp {
    ToviEventLoop* event_loop;
    ToviMessageQueue* input_queue;  // Short Back presses from the GUI thread
    ToviMessageQueue* event_queue;  // custom events from the GUI thread
    SceneManager* scene_manager;
    Gui* gui;
    Audio* audio;
    FrontDisplaySrv* front_display;
    BackDisplaySrv* back_display;
    Widget* front_scene_window;
    FlexLayout* back_container;
    NavBar* back_nav_bar;
    Widget* back_scene_window;
} SettingsApp;

// Any thread: queues `event` for the current scene. The senders are the
// widgets' callbacks on the GUI thread, holding its lock; waiting there for
// room while the application waits for that lock would hang both, so a full
// queue drops the event with a warning.
void settings_send_custom_event(SettingsApp* app, uint32_t event);
// The back navigation bar's trail; `name` must outlive its place there.
void settings_push_location(SettingsApp* app, const char* name);
void settings_pop_location(SettingsApp* app);
void settings_show_nav_bar(SettingsApp* app, bool show);
// Whether `event` is a press of `key` of `type`.
inline bool settings_is_key(const InputEvent* event, InputKey key, InputType type) {
    return event->key == key && event->type == type;
}

// The state block of the scene that is running (its handlers only).
template <typename State>
State* settings_scene_state(SettingsApp* app) {
    return static_cast<State*>(scene_manager_get_current_scene_data(app->scene_manager));
}
