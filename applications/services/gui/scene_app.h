#pragma once

// The loop of an application built from scenes: an event loop that stops on
// the thread's exit signal, a queue of keys the application's layer callback
// hands over and a queue of custom events for the current scene. The
// application keeps the objects in its own record; these calls make, wire
// and free them the same way for every such application. C++ only.

#include <cstdint>

#include "scene_manager.h"
#include "services/input/input.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"

// Queue lengths, in events.
constexpr uint32_t SCENE_APP_QUEUE_LENGTH = 8;

struct SceneAppLoop {
    ToviEventLoop*& event_loop;
    ToviMessageQueue*& input_queue;  // InputEvent
    ToviMessageQueue*& event_queue;  // uint32_t custom events
};

// On the application's thread: makes the loop and both queues; the exit
// signal of the thread stops the loop from then on. `on_input` drains the
// input queue; the custom events go to `scene_manager`'s current scene.
void scene_app_loop_alloc(SceneAppLoop loop,
                          ToviEventLoopEventCallback on_input,
                          SceneManager* const& scene_manager,
                          void* context);
// On the application's thread, once the scenes are gone.
void scene_app_loop_free(SceneAppLoop loop);

// Any thread: queues `event` for the current scene without waiting; a full
// queue drops it with a warning under `tag`. Senders on the GUI thread hold
// the GUI lock, which the application's thread may be waiting for: they must
// never wait for room.
void scene_app_send_custom_event(ToviMessageQueue* event_queue, uint32_t event, const char* tag);
// The same for a key from the layer callback.
void scene_app_send_key(ToviMessageQueue* input_queue, const InputEvent* event, const char* tag);
