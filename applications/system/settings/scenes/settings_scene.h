#pragma once

// The settings application's scenes: their ids, in the order of
// `settings_scenes`, and their handlers, each scene in a file of its own.
// Handlers run on the application's thread with the SettingsApp as context;
// widget and input callbacks run on the GUI thread and only queue custom
// events.

#include "services/gui/scene_manager.h"

typedef enum {
    SettingsAppSceneIdStart = 0,
    SettingsAppSceneIdMain = 1,
    SettingsAppSceneIdSound = 2,
    SettingsAppSceneIdBrightness = 3,
    SettingsAppSceneIdMax = 4,
} SettingsAppSceneId;

extern const SceneArray settings_scenes;

#define SETTINGS_SCENE_HANDLERS(name)                                                     \
    void settings_scene_##name##_on_enter(void* context);                                 \
    void settings_scene_##name##_on_exit(void* context);                                  \
    bool settings_scene_##name##_on_event(const SceneManagerEvent* event, void* context); \
    extern const Scene settings_scene_##name;

SETTINGS_SCENE_HANDLERS(start)
SETTINGS_SCENE_HANDLERS(main)
SETTINGS_SCENE_HANDLERS(sound)
SETTINGS_SCENE_HANDLERS(brightness)

#undef SETTINGS_SCENE_HANDLERS
