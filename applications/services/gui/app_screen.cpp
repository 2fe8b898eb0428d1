/*
 * Wraps the GUI's main layer for one application thread. The GUI thread offers key events to the
 * main layer's callback, which copies them into a bounded queue without waiting. The application's
 * event loop takes them one at a time, offers each to the application's callback, and stops on an
 * unconsumed Short Back. app_screen_alloc registers the layer callback only after the queue is
 * subscribed, and app_screen_free removes it before the queue is freed, so the GUI thread only
 * puts into a live queue.
 */
#include "app_screen.h"

#include <cstdlib>
#include <new>

#include "services/gui/modules/label.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/record.h"

namespace {

constexpr const char* kTag = "AppScreen";
// Key events wait here for the application's thread; the GUI thread never
// waits for an application, so a burst beyond this is dropped.
constexpr uint32_t kInputQueueLength = 16;

}  // namespace

// input_callback and input_context are read only by on_input_queue, on the thread that runs the
// screen's loop.
struct AppScreen {
    Gui* gui;
    GuiLayer* layer;
    ToviEventLoop* event_loop;
    ToviMessageQueue* input_queue;
    AppScreenInputCallback input_callback;
    void* input_context;
};

namespace {

// The GUI's thread: the application owns the main layer, so every key event
// that reaches it is the application's.
bool on_layer_input(const InputEvent* event, void* context) {
    auto* screen = static_cast<AppScreen*>(context);
    if(tovi_message_queue_put(screen->input_queue, event, 0) != ToviStatusOk) {
        TOVI_LOG_W(kTag, "Key event dropped");
    }
    // Returning true marks the event consumed, so the GUI offers it to no later layer, even when
    // the queue dropped it.
    return true;
}

void on_input_queue(void* object, void* context) {
    (void)object;
    auto* screen = static_cast<AppScreen*>(context);
    InputEvent event;
    // Each wake-up takes one event; a zero timeout returns at once when the queue is empty.
    if(tovi_message_queue_get(screen->input_queue, &event, 0) != ToviStatusOk) return;
    // With no callback set, every event counts as unconsumed, so a Short Back still ends the loop.
    bool consumed = screen->input_callback && screen->input_callback(&event, screen->input_context);
    if(!consumed && event.key == InputKeyBack && event.type == InputTypeShort) {
        tovi_event_loop_stop(screen->event_loop);
    }
}

}  // namespace

extern "C" {

AppScreen* app_screen_alloc(void) {
    // Placement new over malloc value-initialises every field, so the input callback starts null.
    auto* screen = new(malloc(sizeof(AppScreen))) AppScreen{};
    screen->gui = static_cast<Gui*>(tovi_record_open(RECORD_GUI));
    screen->layer = gui_get_layer(screen->gui, GuiLayerIdMain);
    screen->event_loop = tovi_event_loop_alloc();
    screen->input_queue = tovi_message_queue_alloc(kInputQueueLength, sizeof(InputEvent));
    tovi_event_loop_subscribe_message_queue(screen->event_loop, screen->input_queue,
                                            ToviEventLoopEventIn, on_input_queue, screen);
    // Registered last, because from here on the GUI thread may put events and the queue must
    // already be subscribed.
    gui_layer_add_input_callback(screen->layer, on_layer_input, screen);
    return screen;
}

void app_screen_free(AppScreen* screen) {
    tovi_check(screen);
    // Waits for a call in progress: nothing reaches the queue afterwards.
    gui_layer_remove_input_callback(screen->layer, on_layer_input);
    tovi_event_loop_unsubscribe(screen->event_loop, screen->input_queue);
    // Freed only after the layer callback is removed and the loop unsubscribed, so nothing still
    // refers to it.
    tovi_message_queue_free(screen->input_queue);
    tovi_event_loop_free(screen->event_loop);
    tovi_record_close(RECORD_GUI);
    free(screen);
}

Gui* app_screen_get_gui(AppScreen* screen) {
    tovi_check(screen);
    return screen->gui;
}

Widget* app_screen_get_root(AppScreen* screen, GuiDisplayId display) {
    tovi_check(screen);
    return gui_layer_get_root_widget(screen->layer, display);
}

ToviEventLoop* app_screen_get_event_loop(AppScreen* screen) {
    tovi_check(screen);
    return screen->event_loop;
}

void app_screen_set_input_callback(AppScreen* screen,
                                   AppScreenInputCallback callback,
                                   void* context) {
    tovi_check(screen);
    screen->input_callback = callback;
    screen->input_context = context;
}

void app_screen_run(AppScreen* screen) {
    tovi_check(screen);
    tovi_event_loop_run(screen->event_loop);
}

void app_screen_stop(AppScreen* screen) {
    tovi_check(screen);
    tovi_event_loop_stop(screen->event_loop);
}

int32_t app_screen_show_text(const char* front, const char* back) {
    tovi_check(front);
    AppScreen* screen = app_screen_alloc();
    Gui* gui = app_screen_get_gui(screen);
    // A null entry leaves that display empty; `front` itself must not be null.
    const char* texts[GuiDisplayIdMax] = {front, back};
    Label* labels[GuiDisplayIdMax] = {};

    // The labels are built under the GUI lock because the GUI thread renders from the same LVGL
    // objects.
    gui_lock(gui);
    for(uint8_t display = 0; display < GuiDisplayIdMax; display++) {
        if(!texts[display]) continue;
        labels[display] =
            label_alloc(app_screen_get_root(screen, static_cast<GuiDisplayId>(display)));
        label_set_text(labels[display], texts[display]);
        label_set_text_align(labels[display], TextAlignCenter);
        widget_set_align(label_get_base(labels[display]), AlignCenter);
    }
    gui_unlock(gui);

    app_screen_run(screen);

    // The labels are freed under the lock and before app_screen_free closes the GUI record.
    gui_lock(gui);
    for(Label* label : labels) {
        if(label) label_free(label);
    }
    gui_unlock(gui);
    app_screen_free(screen);
    return 0;
}

}  // extern "C"
