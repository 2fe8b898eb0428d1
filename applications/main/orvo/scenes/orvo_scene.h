#pragma once

// The Orvo application's scenes: their ids, in the order of `orvo_scenes`,
// and their handlers, each scene in a file of its own. Handlers run on the
// application's thread with the OrvoApp as context; input callbacks run on
// the GUI thread and only queue custom events.

#include "services/gui/scene_manager.h"

typedef enum {
    OrvoAppSceneIdStart = 0,
    OrvoAppSceneIdOverview = 1,
    OrvoAppSceneIdTimer = 2,
    OrvoAppSceneIdNext = 3,
    OrvoAppSceneIdProgress = 4,
    OrvoAppSceneIdSetup = 5,
    OrvoAppSceneIdSetupTimer = 6,
    OrvoAppSceneIdSetupTheme = 7,
    OrvoAppSceneIdMax = 8,
} OrvoAppSceneId;

extern const SceneArray orvo_scenes;

#define ORVO_SCENE_HANDLERS(name)                                                     \
    void orvo_scene_##name##_on_enter(void* context);                                 \
    void orvo_scene_##name##_on_exit(void* context);                                  \
    bool orvo_scene_##name##_on_event(const SceneManagerEvent* event, void* context); \
    extern const Scene orvo_scene_##name;

ORVO_SCENE_HANDLERS(start)
ORVO_SCENE_HANDLERS(overview)
ORVO_SCENE_HANDLERS(timer)
ORVO_SCENE_HANDLERS(next)
ORVO_SCENE_HANDLERS(progress)
ORVO_SCENE_HANDLERS(setup)
ORVO_SCENE_HANDLERS(setup_timer)
ORVO_SCENE_HANDLERS(setup_theme)

#undef ORVO_SCENE_HANDLERS
