#pragma once

// The frame of a one-screen application: the GUI record, the main layer's
// root widget on each display, an event loop owned by the application's
// thread, and the key events that no widget of the screen took, delivered
// in that thread. The loop runs until the application stops it, a Short
// press of Back reaches it unconsumed, or the thread is asked to exit.
//
// The application builds its widgets under the roots (with the GUI lock
// held) after alloc and frees them before free.

#include <stdbool.h>

#include "services/gui/gui.h"
#include "tovi/core/event_loop.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AppScreen AppScreen;

// In the application's thread; true when the event was consumed.
typedef bool (*AppScreenInputCallback)(const InputEvent* event, void* context);

// Opens the GUI and takes its main layer's input; the calling thread owns
// the screen's loop.
AppScreen* app_screen_alloc(void);
void app_screen_free(AppScreen* screen);

Gui* app_screen_get_gui(AppScreen* screen);
Widget* app_screen_get_root(AppScreen* screen, GuiDisplayId display);
// For the application's own timers and subscriptions.
ToviEventLoop* app_screen_get_event_loop(AppScreen* screen);
void app_screen_set_input_callback(AppScreen* screen,
                                   AppScreenInputCallback callback,
                                   void* context);

// Runs the loop; returns once the screen is done.
void app_screen_run(AppScreen* screen);
// Any thread.
void app_screen_stop(AppScreen* screen);

// A whole application of fixed text: `front` centred on the front display
// and `back` (null: nothing) on the back one until the screen is done.
// Returns 0, the body's result.
int32_t app_screen_show_text(const char* front, const char* back);

#ifdef __cplusplus
}
#endif
