#include "orvo_app.h"

#include "services/gui/app_screen.h"
#include "services/gui/modules/label.h"

extern "C" int32_t orvo_app(void* context) {
    (void)context;
    AppScreen* screen = app_screen_alloc();
    Gui* gui = app_screen_get_gui(screen);

    gui_lock(gui);
    Label* front = label_alloc(app_screen_get_root(screen, GuiDisplayIdFront));
    label_set_text(front, "Orvo");
    widget_set_align(label_get_base(front), AlignCenter);
    Label* back = label_alloc(app_screen_get_root(screen, GuiDisplayIdBack));
    label_set_text(back, "Orvo");
    widget_set_align(label_get_base(back), AlignCenter);
    gui_unlock(gui);

    app_screen_run(screen);

    gui_lock(gui);
    label_free(back);
    label_free(front);
    gui_unlock(gui);
    app_screen_free(screen);
    return 0;
}
