// The first screen: the application's title card on both displays, without
// the navigation bar. Ok or Start opens the main menu.

#include "services/gui/modules/app_title_card.h"
#include "system/settings/scenes/settings_scene.h"
#include "system/settings/settings_app_i.h"

namespace {

constexpr const char* kFrontImage = SETTINGS_IMAGES_PATH "settings_front_13x13.bin";
constexpr const char* kBackImage = SETTINGS_IMAGES_PATH "settings_back_18x18.bin";
// The only custom event this scene sends; on_event ignores every other value.
constexpr uint32_t kEventOpen = 0;

struct SettingsSceneStart {
    AppTitleCard* front_card;
    AppTitleCard* back_card;
};

// GUI thread.
bool on_input(const InputEvent* event, void* context) {
    // Only a short Ok or a short Start opens the menu; any other key returns false and is left
    // unconsumed.
    if(!settings_is_key(event, InputKeyOk, InputTypeShort) &&
       !settings_is_key(event, InputKeyStart, InputTypeShort))
        return false;
    settings_send_custom_event(static_cast<SettingsApp*>(context), kEventOpen);
    // Returning true consumes the press.
    return true;
}

// The two cards differ only in their image; both carry the same title text.
AppTitleCard* card(Widget* window, const char* image) {
    AppTitleCard* title_card = app_title_card_alloc(window);
    app_title_card_set_image(title_card, image);
    app_title_card_set_text(title_card, "SETTINGS");
    return title_card;
}

}  // namespace

void settings_scene_start_on_enter(void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneStart>(app);
    // The nav bar is hidden on the title screen; the main scene shows it again.
    settings_show_nav_bar(app, false);
    gui_lock(app->gui);
    // The title cards are given no callback, so keys are caught on the main layer; exit removes
    // this callback again.
    gui_layer_add_input_callback(gui_get_layer(app->gui, GuiLayerIdMain), on_input, app);
    state->front_card = card(app->front_scene_window, kFrontImage);
    state->back_card = card(app->back_scene_window, kBackImage);
    gui_unlock(app->gui);
}

bool settings_scene_start_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    // Back events and any other custom event return false, so on the home screen they do nothing
    // here.
    if(event->type != SceneManagerEventTypeCustom || event->event != kEventOpen) return false;
    scene_manager_next_scene(app->scene_manager, SettingsAppSceneIdMain);
    return true;
}

void settings_scene_start_on_exit(void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneStart>(app);
    // Waits for a call in progress on the GUI thread; nothing queues after.
    gui_layer_remove_input_callback(gui_get_layer(app->gui, GuiLayerIdMain), on_input);
    gui_lock(app->gui);
    // Freed under the GUI lock, after the input callback is gone, so no key press can reach this
    // scene while its cards are deleted.
    app_title_card_free(state->front_card);
    app_title_card_free(state->back_card);
    gui_unlock(app->gui);
    *state = {};
}

// Its place in settings_scenes must match SettingsAppSceneIdStart.
const Scene settings_scene_start = {settings_scene_start_on_enter, settings_scene_start_on_exit,
                                    settings_scene_start_on_event, sizeof(SettingsSceneStart)};
