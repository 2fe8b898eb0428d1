#include "settings_app.h"

#include "services/gui/app_screen.h"
#include "services/gui/modules/label.h"

extern "C" int32_t settings_app(void* context) {
    (void)context;
    AppScreen* screen = app_screen_alloc();
    Gui* gui = app_screen_get_gui(screen);

    gui_lock(gui);
    Label* title = label_alloc(app_screen_get_root(screen, GuiDisplayIdFront));
    label_set_text(title, "Settings");
    widget_set_align(label_get_base(title), AlignCenter);
    Label* note = label_alloc(app_screen_get_root(screen, GuiDisplayIdBack));
    label_set_text(note, "Settings\nnot available yet");
    label_set_text_align(note, TextAlignCenter);
    widget_set_align(label_get_base(note), AlignCenter);
    gui_unlock(gui);

    app_screen_run(screen);

    gui_lock(gui);
    label_free(note);
    label_free(title);
    gui_unlock(gui);
    app_screen_free(screen);
    return 0;
}
