/*
 * Scene tables indexed by SettingsAppSceneId; their order must match the enum.
 */
#include "settings_scene.h"

const SceneArray settings_scenes = {
    &settings_scene_start,
    &settings_scene_main,
    &settings_scene_sound,
    &settings_scene_brightness,
};
