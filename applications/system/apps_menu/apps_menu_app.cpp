/*
 * Runs the apps menu: it lists every entry of QUINTOR_APPS on both displays, with an icon sized
 * for each, and a selection on the front list asks the desktop to replace the current app with the
 * chosen one. The menus are built and freed under the GUI lock around app_screen_run(), which
 * holds the thread until the screen ends.
 */
#include "apps_menu_app.h"

#include "applications.h"
#include "services/desktop/desktop.h"
#include "services/gui/app_screen.h"
#include "services/gui/modules/menu.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"

namespace {

constexpr const char* kTag = "AppsMenu";
constexpr const char* kFrontIcon = "/ext/apps_assets/orvo/images/timer_8x8.bin";
constexpr const char* kBackIcon = "/ext/apps_assets/orvo/images/timer_12x12.bin";

// In the GUI thread, under its lock: only a request is queued.
void on_selected(uint32_t index, void* context) {
    // The index is the item's value, its position in QUINTOR_APPS, given in menu_add_item().
    tovi_check(index < QUINTOR_APPS_COUNT);
    const char* name = QUINTOR_APPS[index].name;
    // Only queues the switch to the app named `name`; false means the desktop refused the request,
    // which is then logged.
    if(desktop_replace_current_app(static_cast<Desktop*>(context), name, nullptr)) {
        TOVI_LOG_D(kTag, "Selected app %s", name);
    } else {
        TOVI_LOG_E(kTag, "Failed to select app %s", name);
    }
}

}  // namespace

extern "C" int32_t apps_menu_app(void* context) {
    (void)context;
    auto* desktop = static_cast<Desktop*>(tovi_record_open(RECORD_DESKTOP));
    AppScreen* screen = app_screen_alloc();
    Gui* gui = app_screen_get_gui(screen);

    // Both lists take the keys and move in step; only the front one acts.
    gui_lock(gui);
    Menu* front = menu_alloc(app_screen_get_root(screen, GuiDisplayIdFront));
    Menu* back = menu_alloc(app_screen_get_root(screen, GuiDisplayIdBack));
    for(uint32_t i = 0; i < QUINTOR_APPS_COUNT; i++) {
        const char* name = QUINTOR_APPS[i].name;
        menu_add_item(front, name, nullptr, kFrontIcon, i, on_selected, desktop);
        // The back items have no callback, so selecting on the back list does nothing.
        menu_add_item(back, name, nullptr, kBackIcon, i, nullptr, nullptr);
    }
    gui_unlock(gui);

    app_screen_run(screen);

    gui_lock(gui);
    // Freed in reverse order under the lock, before the screen that owns their roots is freed.
    menu_free(back);
    menu_free(front);
    gui_unlock(gui);
    app_screen_free(screen);
    tovi_record_close(RECORD_DESKTOP);
    return 0;
}
