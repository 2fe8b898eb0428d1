/*
 * Registers and removes a scene's input callback on the Main GUI layer, with the application as
 * the callback's context. It also turns a Short press of Start into a custom event for the
 * application's thread.
 */
#include "orvo_scene_common.h"

void orvo_scene_add_input(OrvoApp* app, GuiInputCallback callback) {
    gui_lock(app->gui);
    gui_layer_add_input_callback(gui_get_layer(app->gui, GuiLayerIdMain), callback, app);
    gui_unlock(app->gui);
}

void orvo_scene_remove_input(OrvoApp* app, GuiInputCallback callback) {
    // Waits for a call in progress on the GUI thread; nothing queues after.
    gui_layer_remove_input_callback(gui_get_layer(app->gui, GuiLayerIdMain), callback);
}

bool orvo_scene_start_short_input(const InputEvent* event, void* context) {
    if(!orvo_is_key(event, InputKeyStart, InputTypeShort)) return false;
    orvo_send_custom_event(static_cast<OrvoApp*>(context), OrvoCustomEventStartShortPressed);
    return true;
}
