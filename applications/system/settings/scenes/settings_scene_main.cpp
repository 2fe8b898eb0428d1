// The main menu: Sound and Brightness with their current values, and Apps
// debug, which has nothing behind it yet. The front menu chooses; the back
// one follows the same keys.

#include <cmath>
#include <cstdio>
#include <iterator>

#include "services/gui/modules/menu.h"
#include "system/settings/scenes/settings_scene.h"
#include "system/settings/settings_app_i.h"

namespace {

// Item indices double as the menu ids and as the custom event values that on_item queues, so
// on_event compares events against them directly.
enum : uint32_t { kItemSound = 0, kItemBrightness = 1, kItemAppsDebug = 2 };

// Both menus are GUI widgets: enter creates them under the GUI lock, exit frees them under it and
// then zeroes this block.
struct SettingsSceneMain {
    Menu* front_menu;
    Menu* back_menu;
};

struct Item {
    const char* front_label;
    const char* back_label;
    const char* front_icon;
    const char* back_icon;
};

// In the order of the item indices.
constexpr Item kItems[] = {
    {"Sound", "SOUND", SETTINGS_IMAGES_PATH "sound_front_7x7.bin",
     SETTINGS_IMAGES_PATH "sound_on_back_12x12.bin"},
    {"Brightness", "BRIGHTNESS", SETTINGS_IMAGES_PATH "brightness_front_7x7.bin",
     SETTINGS_IMAGES_PATH "brightness_back_12x12.bin"},
    {"Apps debug", "APPS DEBUG", SETTINGS_IMAGES_PATH "debug_front_7x7.bin",
     SETTINGS_IMAGES_PATH "debug_back_12x12.bin"},
};
// Adding a row without an index constant, or the reverse, fails the build here.
static_assert(std::size(kItems) == kItemAppsDebug + 1, "one row per item");

// GUI thread.
void on_item(uint32_t index, void* context) {
    // Only the front menu has this callback, so each choice reaches the application's thread as
    // exactly one custom event.
    settings_send_custom_event(static_cast<SettingsApp*>(context), index);
}

// snprintf truncates to fit these buffers and never overruns them; "100%" and "Auto" both fit with
// their terminators.
struct SubLabels {
    char sound[8];
    char brightness[8];
};

SubLabels read_sub_labels(SettingsApp* app) {
    SubLabels labels{};
    // lround rather than truncation, so a stored fraction such as 0.35f, which times 100 may land
    // just under 35, still prints "35%".
    const auto volume = static_cast<unsigned>(std::lround(audio_get_volume(app->audio) * 100.0f));
    std::snprintf(labels.sound, sizeof(labels.sound), "%u%%", volume);
    const unsigned brightness = back_display_get_brightness(app->back_display);
    // The automatic marker is shown as a word, because as a number it is not a percentage.
    if(brightness == BACK_DISPLAY_BRIGHTNESS_AUTO)
        std::snprintf(labels.brightness, sizeof(labels.brightness), "Auto");
    else
        std::snprintf(labels.brightness, sizeof(labels.brightness), "%u%%", brightness);
    return labels;
}

}  // namespace

void settings_scene_main_on_enter(void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneMain>(app);
    const SubLabels labels = read_sub_labels(app);
    // Apps debug has no value, so its entry is null; the array stays aligned with kItems by index.
    const char* sub_labels[] = {labels.sound, labels.brightness, nullptr};
    // The start scene hides the nav bar, so the menu shows it again each time it is entered.
    settings_show_nav_bar(app, true);
    gui_lock(app->gui);
    state->front_menu = menu_alloc(app->front_scene_window);
    state->back_menu = menu_alloc(app->back_scene_window);
    for(uint32_t index = 0; index < std::size(kItems); index++) {
        const Item& item = kItems[index];
        // Both menus get the same items with the same ids in the same order, so their rows
        // correspond one to one.
        menu_add_item(state->front_menu, item.front_label, sub_labels[index], item.front_icon,
                      index, on_item, app);
        menu_add_item(state->back_menu, item.back_label, sub_labels[index], item.back_icon, index,
                      nullptr, nullptr);
    }
    gui_unlock(app->gui);
}

// Back events are not handled here; returning false reports them unhandled.
bool settings_scene_main_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    if(event->type != SceneManagerEventTypeCustom) return false;
    // Apps debug matches neither branch but is still reported handled, so choosing it does
    // nothing.
    if(event->event == kItemSound) {
        // The location is pushed before switching, so the new scene's Back handler pops exactly
        // this entry; the names are literals and outlive their place in the trail.
        settings_push_location(app, "SOUND");
        scene_manager_next_scene(app->scene_manager, SettingsAppSceneIdSound);
    } else if(event->event == kItemBrightness) {
        settings_push_location(app, "BRIGHTNESS");
        scene_manager_next_scene(app->scene_manager, SettingsAppSceneIdBrightness);
    }
    return true;
}

void settings_scene_main_on_exit(void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneMain>(app);
    gui_lock(app->gui);
    // Freed under the GUI lock, because the GUI thread may be drawing these menus or running
    // on_item.
    menu_free(state->front_menu);
    menu_free(state->back_menu);
    gui_unlock(app->gui);
    *state = {};
}

// The last field is the size of the block that settings_scene_state returns to this scene's
// handlers.
const Scene settings_scene_main = {settings_scene_main_on_enter, settings_scene_main_on_exit,
                                   settings_scene_main_on_event, sizeof(SettingsSceneMain)};
