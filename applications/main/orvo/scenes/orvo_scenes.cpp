/*
 * Collects pointers to the app's eight scenes, in this fixed order, into one constant table.
 */
#include "orvo_scene.h"

const SceneArray orvo_scenes = {
    &orvo_scene_start,    &orvo_scene_overview, &orvo_scene_timer,       &orvo_scene_next,
    &orvo_scene_progress, &orvo_scene_setup,    &orvo_scene_setup_timer, &orvo_scene_setup_theme,
};
