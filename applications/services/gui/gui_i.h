#pragma once

// The GUI service object, for the service body and for tests, which run the
// loop in a thread of their own.

#include "gui.h"
#include "lvgl.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/mutex.h"
#include "tovi/core/pubsub.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GUI_INPUT_QUEUE_SIZE 16
#define GUI_RENDER_INTERVAL_MS 8
// The back main layer leaves this many columns on the right to others.
#define GUI_BACK_MAIN_LAYER_MARGIN 12

// Custom event bits of the service's loop.
typedef enum {
    GuiEventLvglTouched = 1,  // a thread let go of the GUI lock
} GuiEvent;

typedef struct GuiInputItem {
    GuiInputCallback callback;
    void* context;
    struct GuiInputItem* next;
} GuiInputItem;

struct GuiLayer {
    GuiInputItem* input_list;  // newest first
    ToviMutex* input_mutex;    // guards input_list; recursive
    lv_obj_t* root_objs[GuiDisplayIdMax];
};

typedef struct {
    lv_display_t* lv_display;
    uint8_t* draw_buffer;  // the whole frame, drawn in place
    void* driver;          // FrontDisplaySrv* or BackDisplaySrv*
} GuiDisplay;

struct Gui {
    ToviEventLoop* event_loop;
    ToviMessageQueue* input_queue;
    GuiDisplay displays[GuiDisplayIdMax];
    GuiLayer layers[GuiLayerIdMax];
    ToviPubSub* input_events;
    ToviPubSubSubscription* input_subscription;
    bool render_ticking;  // the render tick is on; GUI thread only
};

// Initialises LVGL, creates both displays and the layer roots, and
// subscribes to the input hub; waits for the records "front_display",
// "back_display" and "input_events". The calling thread owns the loop: run
// it with tovi_event_loop_run.
Gui* gui_alloc(void);
// After the loop has stopped, in the owning thread; ends LVGL.
void gui_free(Gui* gui);

// Offers `event` to the layers in order; true when a layer consumed it.
// Under the GUI lock, on the GUI thread.
bool gui_input_dispatch(Gui* gui, const InputEvent* event);

#ifdef __cplusplus
}
#endif
