#pragma once

// Scenes: an application with several screens writes each as three handlers
// (enter, event, exit) and an optional state block. The manager keeps a
// stack of scene ids, calls the handlers in order as the application moves
// forward, goes back or jumps back to an earlier scene, and hands custom and
// back events to the scene on top. Used from the application's own thread.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum : uint8_t {
    SceneManagerEventTypeCustom = 0,
    SceneManagerEventTypeBack = 1,
} SceneManagerEventType;

typedef struct {
    SceneManagerEventType type;
    uint32_t event;  // the application's code; 0 for Back
} SceneManagerEvent;

typedef void (*SceneEnterCallback)(void* context);
typedef void (*SceneExitCallback)(void* context);
// True when the scene consumed the event.
typedef bool (*SceneEventCallback)(const SceneManagerEvent* event, void* context);

typedef struct {
    SceneEnterCallback enter_callback;
    SceneExitCallback exit_callback;
    SceneEventCallback event_callback;
    size_t data_size;  // bytes of the scene's state block; 0 for none
} Scene;

// Indexed by scene id.
typedef const Scene* const SceneArray[];

// A scene's state block, cast by the scene to its own record.
typedef void SceneData;

typedef struct SceneManager SceneManager;

// State blocks are allocated zero-filled once, here, and live until the
// manager is freed: a scene entered again finds what its last visit left.
// The stack starts empty.
SceneManager* scene_manager_alloc(const SceneArray* scenes, uint32_t scene_count, void* context);
// Exits the current scene, if any, and frees everything.
void scene_manager_free(SceneManager* manager);

void scene_manager_next_scene(SceneManager* manager, uint32_t scene_id);
// True when a scene was entered; false when the stack became (or was) empty.
bool scene_manager_previous_scene(SceneManager* manager);
// Exits the current scene and returns to the topmost earlier entry of
// `scene_id`, dropping what stood above it without exit calls; true when
// the scene was there.
bool scene_manager_search_and_switch_to_previous_scene(SceneManager* manager, uint32_t scene_id);
// What the current scene returned; false without one.
bool scene_manager_handle_custom_event(SceneManager* manager, uint32_t custom_event);
// The current scene's answer, else a step back; false when the stack is
// empty afterwards (the application ends).
bool scene_manager_handle_back_event(SceneManager* manager);
// An empty stack stops the system.
uint32_t scene_manager_get_current_scene_id(SceneManager* manager);
SceneData* scene_manager_get_current_scene_data(SceneManager* manager);

#ifdef __cplusplus
}
#endif
