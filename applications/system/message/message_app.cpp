#include "message_app.h"

#include "services/gui/app_screen.h"
#include "services/gui/modules/label.h"

extern "C" int32_t message_app(void* context) {
    const char* text = context ? static_cast<const char*>(context) : "Hello There";
    AppScreen* screen = app_screen_alloc();
    Gui* gui = app_screen_get_gui(screen);

    gui_lock(gui);
    Label* label = label_alloc(app_screen_get_root(screen, GuiDisplayIdFront));
    label_set_text(label, text);
    widget_set_align(label_get_base(label), AlignCenter);
    gui_unlock(gui);

    // Back (unless taken) and the exit signal end the screen.
    app_screen_run(screen);

    gui_lock(gui);
    label_free(label);
    gui_unlock(gui);
    app_screen_free(screen);
    return 0;
}
