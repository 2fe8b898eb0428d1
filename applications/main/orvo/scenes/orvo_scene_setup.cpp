// The set-up menu: Timer and Theme on both displays; only the front acts.

#include "main/orvo/scenes/orvo_scene_common.h"
#include "services/gui/modules/menu.h"

namespace {

constexpr const char* kTimerFront = ORVO_ASSETS_PATH "images/timer_8x8.bin";
constexpr const char* kThemeFront = ORVO_ASSETS_PATH "images/theme_8x8.bin";
constexpr const char* kTimerBack = ORVO_ASSETS_PATH "images/timer_12x12.bin";
constexpr const char* kThemeBack = ORVO_ASSETS_PATH "images/theme_12x12.bin";

// The item indexes of both menus, which are also the custom event values that on_menu_item sends.
// on_event compares event->event with them directly.
enum : uint32_t { kItemTimer = 0, kItemTheme = 1 };

// The back menu mirrors the front one for display only: its items carry no callback.
struct OrvoSceneSetup {
    Menu* front_menu;
    Menu* back_menu;
};

// GUI thread.
void on_menu_item(uint32_t index, void* context) {
    // The item index is forwarded as the custom event value. Only front selections arrive, since
    // the back menu has no callback.
    orvo_send_custom_event(static_cast<OrvoApp*>(context), index);
}

}  // namespace

void orvo_scene_setup_on_enter(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneSetup>(app);
    OrvoTimerConfig config;
    orvo_timer_get_config(app->orvo_timer, &config);
    // config.mode indexes the name table, and the name is read once at entry.
    const char* mode_name = orvo_timer_get_mode_names()[config.mode];
    gui_lock(app->gui);
    state->front_menu = menu_alloc(app->front_window);
    menu_add_item(state->front_menu, "Timer", mode_name, kTimerFront, kItemTimer, on_menu_item,
                  app);
    menu_add_item(state->front_menu, "Theme", "", kThemeFront, kItemTheme, on_menu_item, app);
    state->back_menu = menu_alloc(app->back_window);
    // A null callback and context make these back items passive.
    menu_add_item(state->back_menu, "TIMER", mode_name, kTimerBack, kItemTimer, nullptr, nullptr);
    menu_add_item(state->back_menu, "THEME", "", kThemeBack, kItemTheme, nullptr, nullptr);
    gui_unlock(app->gui);
}

bool orvo_scene_setup_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    if(event->type == SceneManagerEventTypeBack) {
        // Drops the SETUP location that the Start scene pushed, then returns false so that the
        // manager goes back.
        orvo_pop_location(app);
        return false;
    }
    if(event->event == kItemTimer) {
        // The Setup Timer scene pops this location on Back.
        orvo_push_location(app, "TIMER");
        scene_manager_next_scene(app->scene_manager, OrvoAppSceneIdSetupTimer);
    } else if(event->event == kItemTheme) {
        orvo_push_location(app, "THEME");
        // The Setup Theme scene pops this location on Back.
        scene_manager_next_scene(app->scene_manager, OrvoAppSceneIdSetupTheme);
    }
    // An event matching no item is still consumed.
    return true;
}

void orvo_scene_setup_on_exit(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneSetup>(app);
    gui_lock(app->gui);
    menu_free(state->front_menu);
    menu_free(state->back_menu);
    gui_unlock(app->gui);
    *state = {};
}

const Scene orvo_scene_setup = {orvo_scene_setup_on_enter, orvo_scene_setup_on_exit,
                                orvo_scene_setup_on_event, sizeof(OrvoSceneSetup)};
