/*
 * Asks on both displays whether to power off, and on a Short Ok calls power_off; when that
 * refuses, both labels change to the unplug message. The app state lives on soft_off_app's stack
 * and is the input callback's context. The labels are made under the GUI lock before the screen
 * runs and freed under it after the screen returns.
 */
#include "soft_off_app.h"

#include "services/gui/app_screen.h"
#include "services/gui/modules/label.h"
#include "services/power/power.h"
#include "tovi/core/record.h"

namespace {

struct SoftOff {
    Gui* gui;
    Power* power;
    Label* question;
    Label* hints;
};

// In the application's thread.
bool on_input(const InputEvent* event, void* context) {
    auto* app = static_cast<SoftOff*>(context);
    // Every Ok event is consumed but only a Short one acts; other keys are returned unhandled.
    if(event->key != InputKeyOk) return false;
    if(event->type == InputTypeShort && !power_off(app->power)) {
        // The front is too narrow for the whole text; the back shows it.
        gui_lock(app->gui);
        label_set_text(app->question, "Unplug USB to power off");
        label_set_text(app->hints, "Unplug USB to power off");
        gui_unlock(app->gui);
    }
    return true;
}

}  // namespace

extern "C" int32_t soft_off_app(void* context) {
    (void)context;
    AppScreen* screen = app_screen_alloc();
    // The labels start null and are created under the lock below, before any input can reach
    // on_input.
    SoftOff app{app_screen_get_gui(screen), static_cast<Power*>(tovi_record_open(RECORD_POWER)),
                nullptr, nullptr};

    gui_lock(app.gui);
    app.question = label_alloc(app_screen_get_root(screen, GuiDisplayIdFront));
    label_set_text(app.question, "Power off?");
    widget_set_align(label_get_base(app.question), AlignCenter);
    app.hints = label_alloc(app_screen_get_root(screen, GuiDisplayIdBack));
    label_set_text(app.hints, "Power off?\nOk: yes  Back: no");
    label_set_text_align(app.hints, TextAlignCenter);
    widget_set_align(label_get_base(app.hints), AlignCenter);
    gui_unlock(app.gui);

    app_screen_set_input_callback(screen, on_input, &app);
    app_screen_run(screen);

    gui_lock(app.gui);
    label_free(app.hints);
    label_free(app.question);
    gui_unlock(app.gui);
    app_screen_free(screen);
    tovi_record_close(RECORD_POWER);
    return 0;
}
