#pragma once

// The GUI service: the one LVGL instance that draws both displays. It hands
// every rendered frame to the display's own service, runs LVGL's timers from
// its loop every 8 ms, and offers each key event to four layers in turn.
// Applications take a layer's root widget on the display they want, build
// their widgets under it and register input callbacks on the layer; every
// touch of LVGL objects happens between gui_lock and gui_unlock.
// Record "gui"; thread "Gui".

#include <stdbool.h>
#include <stdint.h>

#include "services/gui/modules/widget.h"
#include "services/input/input.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_GUI "gui"

typedef enum : uint8_t {
    GuiDisplayIdFront = 0,
    GuiDisplayIdBack = 1,
    GuiDisplayIdMax = 2,
} GuiDisplayId;

// In the order in which input is offered.
typedef enum : uint8_t {
    GuiLayerIdSystem = 0,
    GuiLayerIdTop = 1,
    GuiLayerIdMain = 2,
    GuiLayerIdBottom = 3,
    GuiLayerIdMax = 4,
} GuiLayerId;

// True when the callback consumed the event.
typedef bool (*GuiInputCallback)(const InputEvent* event, void* context);

typedef struct Gui Gui;
typedef struct GuiLayer GuiLayer;

// LVGL's global lock; not recursive. Timer, animation, hook, layer and flush
// callbacks already run under it.
void gui_lock(Gui* gui);
void gui_unlock(Gui* gui);
// The lock, waiting at most `timeout_ms`; false (not held) when it could
// not be had. For threads that must not wait for a lock holder that may be
// waiting for them (the Lottie widget's frames).
bool gui_lock_timeout(Gui* gui, uint32_t timeout_ms);

GuiLayer* gui_get_layer(Gui* gui, GuiLayerId layer);
// The parent for new widgets of the layer on `display`.
Widget* gui_layer_get_root_widget(GuiLayer* layer, GuiDisplayId display);
// The newest callback is asked first. Adding one the layer holds stops the
// system.
void gui_layer_add_input_callback(GuiLayer* layer, GuiInputCallback callback, void* context);
// Removes the first item with `callback`; nothing if there is none.
void gui_layer_remove_input_callback(GuiLayer* layer, GuiInputCallback callback);

// The display's current picture: 72 x 16 x 3 bytes blue green red for the
// front, width x height bytes of gray for the back.
const uint8_t* gui_display_get_frame_buffer(Gui* gui, GuiDisplayId display);

// Service thread body (the "Gui" row of the service table).
int32_t gui_srv(void* context);

#ifdef __cplusplus
}
#endif
