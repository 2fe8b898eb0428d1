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
