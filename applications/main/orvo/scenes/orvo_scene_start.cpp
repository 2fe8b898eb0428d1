// The first screen: the ORVO logo and the START / SETUP menu on the front,
// the same two entries as a list on the back.

#include "main/orvo/scenes/orvo_scene_common.h"
#include "main/orvo/widgets/anim_menu.h"
#include "services/gui/modules/anim_image.h"
#include "services/gui/modules/menu.h"

namespace {

constexpr const char* kLogo = ORVO_ANIMATIONS_PATH "start_logo_41x16.anim";
constexpr const char* kMenu = ORVO_ANIMATIONS_PATH "start_menu_31x16.anim";
constexpr const char* kStartIcon = ORVO_ASSETS_PATH "images/start_12x12.bin";
constexpr const char* kSetupIcon = ORVO_ASSETS_PATH "images/setup_12x12.bin";
constexpr uint32_t kMenuIdleFrames = 120;
// Frame counts handed to anim_menu_set_source along with the menu animation.
constexpr uint32_t kMenuTransitionFrames = 10;

// The item indexes of both menus and the custom event values sent by on_menu_item; only the front
// menu sends them.
enum : uint32_t { kItemStart = 0, kItemSetup = 1 };

// front_logo and front_menu are children of front_layout and are freed with it.
struct OrvoSceneStart {
    FlexLayout* front_layout;
    AnimImage* front_logo;
    AnimMenu* front_menu;
    Menu* back_menu;
};

// GUI thread.
void on_menu_item(uint32_t index, void* context) {
    // The selected item's index becomes the custom event value.
    orvo_send_custom_event(static_cast<OrvoApp*>(context), index);
}

// Hides the nav bar and shows the timer card with neither header nor time. The Timer scene turns
// the header on, and its mode report turns the time on when the mode counts down.
void start_session(OrvoApp* app) {
    gui_lock(app->gui);
    widget_set_visible(nav_bar_get_base(app->nav_bar), false);
    timer_card_show_header(app->timer_card, false);
    timer_card_show_time(app->timer_card, false);
    widget_set_visible(timer_card_get_base(app->timer_card), true);
    gui_unlock(app->gui);
    orvo_prepare_transition(app, OrvoTransitionTypeSelect);
    OrvoTimerConfig config;
    orvo_timer_get_config(app->orvo_timer, &config);
    // Interval mode passes through the Overview scene first; every other mode goes straight to the
    // Timer scene.
    scene_manager_next_scene(app->scene_manager, config.mode == OrvoTimerModeInterval
                                                     ? OrvoAppSceneIdOverview
                                                     : OrvoAppSceneIdTimer);
}

}  // namespace

void orvo_scene_start_on_enter(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneStart>(app);
    gui_lock(app->gui);
    // Undoes what start_session and the Timer scene leave behind whenever this scene is entered,
    // including on a return from later scenes.
    widget_set_visible(timer_card_get_base(app->timer_card), false);
    widget_set_visible(nav_bar_get_base(app->nav_bar), true);

    // The logo and the animated menu sit side by side in one row.
    state->front_layout = flex_layout_alloc(app->front_window, FlexLayoutTypeRow);
    Widget* row = flex_layout_get_base(state->front_layout);
    state->front_logo = anim_image_alloc(row);
    anim_image_set_source(state->front_logo, kLogo);
    anim_image_set_loop(state->front_logo, false);
    state->front_menu = anim_menu_alloc(row);
    anim_menu_set_source(state->front_menu, kMenu, kMenuIdleFrames, kMenuTransitionFrames);
    anim_menu_set_callback(state->front_menu, on_menu_item, app);

    state->back_menu = menu_alloc(app->back_window);
    // Passive back entries: no callback, so only the front menu drives the scene.
    menu_add_item(state->back_menu, "START", nullptr, kStartIcon, kItemStart, nullptr, nullptr);
    menu_add_item(state->back_menu, "SETUP", nullptr, kSetupIcon, kItemSetup, nullptr, nullptr);
    gui_unlock(app->gui);
    orvo_start_transition(app);
}

bool orvo_scene_start_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    // Back is left to the manager: the application ends.
    if(event->type != SceneManagerEventTypeCustom) return false;
    if(event->event == kItemStart) {
        // A custom event matching neither item is consumed without effect.
        start_session(app);
    } else if(event->event == kItemSetup) {
        // The Setup scene pops this location when Back leaves it.
        orvo_push_location(app, "SETUP");
        scene_manager_next_scene(app->scene_manager, OrvoAppSceneIdSetup);
    }
    return true;
}

void orvo_scene_start_on_exit(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneStart>(app);
    gui_lock(app->gui);
    // The logo and the menu go with the layout.
    flex_layout_free(state->front_layout);
    // The back menu is freed on its own, since it is not in the layout.
    menu_free(state->back_menu);
    gui_unlock(app->gui);
    *state = {};
}

const Scene orvo_scene_start = {orvo_scene_start_on_enter, orvo_scene_start_on_exit,
                                orvo_scene_start_on_event, sizeof(OrvoSceneStart)};
