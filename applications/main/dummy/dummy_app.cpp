#include "dummy_app.h"

#include <initializer_list>

#include "services/gui/app_screen.h"
#include "services/gui/modules/label.h"

extern "C" int32_t dummy_app(void* context) {
    const char* text = context ? static_cast<const char*>(context) : "Dummy";
    AppScreen* screen = app_screen_alloc();
    Gui* gui = app_screen_get_gui(screen);

    gui_lock(gui);
    Label* front = label_alloc(app_screen_get_root(screen, GuiDisplayIdFront));
    Label* back = label_alloc(app_screen_get_root(screen, GuiDisplayIdBack));
    for(Label* label : {front, back}) {
        label_set_text(label, text);
        widget_set_align(label_get_base(label), AlignCenter);
    }
    gui_unlock(gui);

    app_screen_run(screen);

    gui_lock(gui);
    label_free(back);
    label_free(front);
    gui_unlock(gui);
    app_screen_free(screen);
    return 0;
}
