// The brightness of both displays: a mode (Manual or Auto) and, in Manual
// mode only, a level from 5 to 100 %. Two lists kept in step: the front one
// edits, the back one takes the same keys without callbacks. Each change
// goes to both displays at once, 255 meaning automatic.

#include <algorithm>
#include <iterator>

#include "services/gui/modules/var_item_list.h"
#include "system/settings/scenes/settings_scene.h"
#include "system/settings/settings_app_i.h"

namespace {

typedef enum : uint8_t {
    BrightnessModeManual = 0,
    BrightnessModeAuto = 1,
} BrightnessMode;

constexpr const char* kModeNames[] = {"Manual", "Auto"};
constexpr uint8_t kAutomatic = BACK_DISPLAY_BRIGHTNESS_AUTO;
constexpr int32_t kLevelMin = 5;
constexpr int32_t kLevelMax = 100;
constexpr int32_t kLevelStep = 5;
// The level Manual starts from after automatic brightness.
constexpr uint8_t kLevelAfterAuto = 50;

enum : uint8_t { kFront = 0, kBack = 1, kContainerCount = 2 };

struct VarItemListContainer {
    VarItemList* list;
    VarItem* level;
};

struct SettingsSceneBrightness {
    VarItemListContainer containers[kContainerCount];
    BrightnessMode mode;
    uint8_t brightness;  // percent
};

// Where the spin box can show `setting`: within its range and on its step.
// Other clients of the displays may have stored any level.
uint8_t level_of(uint8_t setting) {
    const int32_t level = std::clamp<int32_t>(setting, kLevelMin, kLevelMax);
    return static_cast<uint8_t>(level - (level - kLevelMin) % kLevelStep);
}

void apply_visibility(SettingsSceneBrightness* state) {
    for(VarItemListContainer& container : state->containers) {
        auto* level = reinterpret_cast<lv_obj_t*>(container.level);
        if(state->mode == BrightnessModeManual)
            lv_obj_remove_flag(level, LV_OBJ_FLAG_HIDDEN);
        else
            lv_obj_add_flag(level, LV_OBJ_FLAG_HIDDEN);
    }
}

// Front list callbacks, on the GUI thread with its lock held. The context is
// the application; the scene's state is read under that lock.
void on_mode(VarItem* item, void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneBrightness>(app);
    state->mode = static_cast<BrightnessMode>(var_item_get_value(item));
    apply_visibility(state);
    settings_send_custom_event(app,
                               state->mode == BrightnessModeAuto ? kAutomatic : state->brightness);
}

void on_level(VarItem* item, void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneBrightness>(app);
    state->brightness = static_cast<uint8_t>(var_item_get_value(item));
    settings_send_custom_event(app, state->brightness);
}

// The front list gets the callbacks (`app` set), the back one none.
VarItemListContainer fill(Widget* window, const SettingsSceneBrightness* state, SettingsApp* app) {
    VarItemListContainer container{};
    container.list = var_item_list_alloc(window);
    VarItem* mode = var_item_list_add_selector(container.list, "Mode", nullptr,
                                               const_cast<const char**>(kModeNames),
                                               std::size(kModeNames), app ? on_mode : nullptr, app);
    var_item_set_value(mode, state->mode);
    container.level = var_item_list_add_spinbox(container.list, "Level", "%", kLevelMin, kLevelMax,
                                                kLevelStep, app ? on_level : nullptr, app);
    var_item_set_value(container.level, state->brightness);
    return container;
}

}  // namespace

void settings_scene_brightness_on_enter(void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneBrightness>(app);
    const uint8_t setting = back_display_get_brightness(app->back_display);
    state->mode = setting == kAutomatic ? BrightnessModeAuto : BrightnessModeManual;
    state->brightness = level_of(setting == kAutomatic ? kLevelAfterAuto : setting);
    gui_lock(app->gui);
    state->containers[kFront] = fill(app->front_scene_window, state, app);
    state->containers[kBack] = fill(app->back_scene_window, state, nullptr);
    apply_visibility(state);
    gui_unlock(app->gui);
}

bool settings_scene_brightness_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    if(event->type == SceneManagerEventTypeBack) {
        settings_pop_location(app);
        return false;
    }
    if(event->event > kAutomatic) return false;
    const auto brightness = static_cast<uint8_t>(event->event);
    front_display_set_brightness(app->front_display, brightness);
    back_display_set_brightness(app->back_display, brightness);
    return true;
}

void settings_scene_brightness_on_exit(void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneBrightness>(app);
    gui_lock(app->gui);
    for(VarItemListContainer& container : state->containers)
        var_item_list_free(container.list);
    gui_unlock(app->gui);
    *state = {};
}

const Scene settings_scene_brightness = {
    settings_scene_brightness_on_enter, settings_scene_brightness_on_exit,
    settings_scene_brightness_on_event, sizeof(SettingsSceneBrightness)};
