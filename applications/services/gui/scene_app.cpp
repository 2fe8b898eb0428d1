#include "scene_app.h"

#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/thread.h"

namespace {

// The exit signal, from the thread that sends it: the loop stops, at once or
// as soon as it runs. Taken from the first moment on, so that a stop right
// after the start (the switch moved on) never reads as a refusal.
bool on_signal(uint32_t signal, void* arg, void* context) {
    (void)arg;
    if(signal != ToviSignalExit) return false;
    tovi_event_loop_stop(static_cast<ToviEventLoop*>(context));
    return true;
}

void on_event_queue(void* object, void* context) {
    SceneManager* manager = *static_cast<SceneManager* const*>(context);
    uint32_t event;
    while(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &event, 0) ==
          ToviStatusOk) {
        scene_manager_handle_custom_event(manager, event);
    }
}

}  // namespace

void scene_app_loop_alloc(SceneAppLoop loop,
                          ToviEventLoopEventCallback on_input,
                          SceneManager* const& scene_manager,
                          void* context) {
    tovi_check(on_input);
    loop.event_loop = tovi_event_loop_alloc();
    tovi_thread_set_signal_callback(tovi_thread_get_current(), on_signal, loop.event_loop);
    loop.input_queue = tovi_message_queue_alloc(SCENE_APP_QUEUE_LENGTH, sizeof(InputEvent));
    loop.event_queue = tovi_message_queue_alloc(SCENE_APP_QUEUE_LENGTH, sizeof(uint32_t));
    tovi_event_loop_subscribe_message_queue(loop.event_loop, loop.input_queue, ToviEventLoopEventIn,
                                            on_input, context);
    // The manager is read when an event comes: it may be made after the loop.
    tovi_event_loop_subscribe_message_queue(loop.event_loop, loop.event_queue, ToviEventLoopEventIn,
                                            on_event_queue,
                                            const_cast<SceneManager**>(&scene_manager));
}

void scene_app_loop_free(SceneAppLoop loop) {
    tovi_event_loop_unsubscribe(loop.event_loop, loop.input_queue);
    tovi_event_loop_unsubscribe(loop.event_loop, loop.event_queue);
    tovi_message_queue_free(loop.input_queue);
    tovi_message_queue_free(loop.event_queue);
    tovi_thread_set_signal_callback(tovi_thread_get_current(), nullptr, nullptr);
    tovi_event_loop_free(loop.event_loop);
    loop.event_loop = nullptr;
    loop.input_queue = nullptr;
    loop.event_queue = nullptr;
}

void scene_app_send_custom_event(ToviMessageQueue* event_queue, uint32_t event, const char* tag) {
    if(tovi_message_queue_put(event_queue, &event, 0) != ToviStatusOk) {
        TOVI_LOG_W(tag, "Event %lu dropped: too many waiting", static_cast<unsigned long>(event));
    }
}

void scene_app_send_key(ToviMessageQueue* input_queue, const InputEvent* event, const char* tag) {
    if(tovi_message_queue_put(input_queue, event, 0) != ToviStatusOk) {
        TOVI_LOG_W(tag, "Key %s dropped: too many waiting", input_get_key_name(event->key));
    }
}
