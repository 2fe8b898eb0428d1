#pragma once

// What the scene files share: the application object, the current scene's
// state block, and the keys of a scene's input callback.

#include "main/orvo/orvo_app_i.h"
#include "main/orvo/scenes/orvo_scene.h"

// The state block of the scene that is running (its handlers only).
template <typename State>
State* orvo_scene_state(OrvoApp* app) {
    return static_cast<State*>(scene_manager_get_current_scene_data(app->scene_manager));
}

// Registers or removes a scene's input callback on the Main layer.
void orvo_scene_add_input(OrvoApp* app, GuiInputCallback callback);
void orvo_scene_remove_input(OrvoApp* app, GuiInputCallback callback);

// GUI thread: a Short press of Start becomes OrvoCustomEventStartShortPressed
// (the scenes that wait for a time or for Start).
bool orvo_scene_start_short_input(const InputEvent* event, void* context);

// Whether `event` is a press of `key` of `type`.
inline bool orvo_is_key(const InputEvent* event, InputKey key, InputType type) {
    return event->key == key && event->type == type;
}
