// The timer's settings as two lists kept in step (the front one edits),
// showing the items the chosen mode uses. Leaving saves them.

#include "main/orvo/scenes/orvo_scene_common.h"
#include "services/gui/modules/var_item_list.h"

namespace {

// Positions in VarItemListContainer::items. Mode and Demo mode are not stored there, so
// apply_visibility never hides them.
typedef enum {
    VarItemListIdTime = 0,
    VarItemListIdWork = 1,
    VarItemListIdRest = 2,
    VarItemListIdCycles = 3,
    VarItemListIdAutostart = 4,
    VarItemListIdMax = 5,
} VarItemListId;

// apply_visibility reads one shown flag per list item from the mode's row of is_shown_table, so
// the list items and the settings items must be equal in number.
static_assert(int(VarItemListIdMax) == int(OrvoSettingsItemMax), "one list item per settings item");

// Indexes into containers: only the front list is given callbacks, and the back one mirrors it.
enum : uint8_t { kFront = 0, kBack = 1, kContainerCount = 2 };

// Keeps each list's item handles so that visibility can be set item by item on both displays.
struct VarItemListContainer {
    VarItemList* list;
    VarItem* items[VarItemListIdMax];
};

// timer_config is the working copy edited by the front callbacks and written back to the engine
// and the settings on exit.
struct OrvoSceneSetupTimer {
    VarItemListContainer containers[kContainerCount];
    OrvoTimerConfig timer_config;
};

// The front callbacks receive the state block itself as context, not the application (see `owner`
// in fill).
OrvoSceneSetupTimer* scene_of(void* context) {
    return static_cast<OrvoSceneSetupTimer*>(context);
}

// The value a list item can show: within the range and on its step. The
// settings file may hold anything.
int32_t item_value(uint32_t value, const OrvoSettingsRange& range) {
    if(value < range.min) value = range.min;
    if(value > range.max) value = range.max;
    // Rounds down onto the step counted from min. With min 5, max 60 and step 5, a value of 23
    // gives 23 - 18 % 5 = 20, a value of 0 is raised to 5, and 100 is cut to 60.
    return static_cast<int32_t>(value - (value - range.min) % range.step);
}

void apply_visibility(OrvoSceneSetupTimer* state) {
    // Only the current mode's row is used; both containers get the same flags so the back list
    // matches the front one.
    const bool* shown = is_shown_table[state->timer_config.mode];
    for(VarItemListContainer& container : state->containers) {
        for(uint32_t id = 0; id < VarItemListIdMax; id++) {
            // VarItem handles are treated as LVGL objects here so that the hidden flag can be set
            // on them.
            lv_obj_t* item = reinterpret_cast<lv_obj_t*>(container.items[id]);
            if(shown[id]) {
                lv_obj_remove_flag(item, LV_OBJ_FLAG_HIDDEN);
            } else {
                lv_obj_add_flag(item, LV_OBJ_FLAG_HIDDEN);
            }
        }
    }
}

// Front list callbacks, on the GUI thread with its lock held, with the
// scene's state as context: the application's thread reads it under that
// lock too.
void on_mode(VarItem* item, void* context) {
    OrvoSceneSetupTimer* state = scene_of(context);
    // A change of mode shows or hides rows on both lists at once.
    state->timer_config.mode = static_cast<OrvoTimerMode>(var_item_get_value(item));
    apply_visibility(state);
}

void on_time(VarItem* item, void* context) {
    // The numeric callbacks store the item's value as it is; the list keeps it within the timebox
    // or spinbox range.
    scene_of(context)->timer_config.time_mn = static_cast<uint32_t>(var_item_get_value(item));
}

void on_work(VarItem* item, void* context) {
    scene_of(context)->timer_config.work_time_mn = static_cast<uint32_t>(var_item_get_value(item));
}

void on_rest(VarItem* item, void* context) {
    scene_of(context)->timer_config.rest_time_mn = static_cast<uint32_t>(var_item_get_value(item));
}

void on_cycles(VarItem* item, void* context) {
    scene_of(context)->timer_config.cycle_count = static_cast<uint32_t>(var_item_get_value(item));
}

void on_autostart(VarItem* item, void* context) {
    // Any non-zero switch value counts as on.
    scene_of(context)->timer_config.enable_autostart = var_item_get_value(item) != 0;
}

void on_demo_mode(VarItem* item, void* context) {
    scene_of(context)->timer_config.enable_demo_mode = var_item_get_value(item) != 0;
}

VarItem* add_timebox(VarItemList* list,
                     OrvoSettingsItem id,
                     uint32_t value,
                     VarItemChangeCallback callback,
                     void* context) {
    // The label, bounds and step come from the settings range table. The starting value is clamped
    // and put on the step by item_value.
    const OrvoSettingsRange& range = orvo_settings_ranges[id];
    VarItem* item =
        var_item_list_add_timebox(list, range.label, int32_t(range.min), int32_t(range.max),
                                  int32_t(range.step), callback, context);
    var_item_set_value(item, item_value(value, range));
    return item;
}

// The front list gets the callbacks (`owner` set), the back one none.
void fill(VarItemListContainer& container,
          const OrvoTimerConfig& config,
          OrvoSceneSetupTimer* owner) {
    // Yields a null callback when there is no owner, so the back list can never write the state.
    auto callback = [owner](VarItemChangeCallback front) { return owner ? front : nullptr; };
    VarItemList* list = container.list;
    VarItem* mode = var_item_list_add_selector(
        list, "Mode", nullptr, const_cast<const char**>(orvo_timer_get_mode_names()),
        OrvoTimerModeMax, callback(on_mode), owner);
    // The mode is set as it is, without range handling, unlike the numeric items.
    var_item_set_value(mode, config.mode);

    VarItem** items = container.items;
    items[VarItemListIdTime] =
        add_timebox(list, OrvoSettingsItemTime, config.time_mn, callback(on_time), owner);
    items[VarItemListIdWork] =
        add_timebox(list, OrvoSettingsItemWork, config.work_time_mn, callback(on_work), owner);
    items[VarItemListIdRest] =
        add_timebox(list, OrvoSettingsItemRest, config.rest_time_mn, callback(on_rest), owner);
    // Cycles use a spinbox with the same range handling as the timeboxes.
    const OrvoSettingsRange& cycles = orvo_settings_ranges[OrvoSettingsItemCycles];
    items[VarItemListIdCycles] = var_item_list_add_spinbox(
        list, cycles.label, nullptr, int32_t(cycles.min), int32_t(cycles.max), int32_t(cycles.step),
        callback(on_cycles), owner);
    var_item_set_value(items[VarItemListIdCycles], item_value(config.cycle_count, cycles));
    items[VarItemListIdAutostart] =
        var_item_list_add_switch(list, "Autostart", callback(on_autostart), owner);
    var_item_set_value(items[VarItemListIdAutostart], config.enable_autostart ? 1 : 0);
    VarItem* demo = var_item_list_add_switch(list, "Demo mode", callback(on_demo_mode), owner);
    var_item_set_value(demo, config.enable_demo_mode ? 1 : 0);
}

// What the lists show, read back: the values as they were put on the step.
void read_back(OrvoSceneSetupTimer* state) {
    // Only the four numeric values are read back; the mode and the switches were stored unchanged.
    // A saved work time of 23 with step 5 shows as 20, so 20 is what gets saved on exit even
    // without an edit.
    VarItem** items = state->containers[kFront].items;
    OrvoTimerConfig& config = state->timer_config;
    config.time_mn = uint32_t(var_item_get_value(items[VarItemListIdTime]));
    config.work_time_mn = uint32_t(var_item_get_value(items[VarItemListIdWork]));
    config.rest_time_mn = uint32_t(var_item_get_value(items[VarItemListIdRest]));
    config.cycle_count = uint32_t(var_item_get_value(items[VarItemListIdCycles]));
}

}  // namespace

void orvo_scene_setup_timer_on_enter(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneSetupTimer>(app);
    // Starts from the saved settings, not from the engine's current configuration.
    state->timer_config = app->settings.timer_config;
    gui_lock(app->gui);
    state->containers[kFront].list = var_item_list_alloc(app->front_window);
    state->containers[kBack].list = var_item_list_alloc(app->back_window);
    // The front list is filled first and with the state as owner, so only its changes reach
    // timer_config.
    fill(state->containers[kFront], state->timer_config, state);
    fill(state->containers[kBack], state->timer_config, nullptr);
    // Runs before any edit so that timer_config matches what the lists show.
    read_back(state);
    // Runs only after both lists exist, since it hides items in each container.
    apply_visibility(state);
    gui_unlock(app->gui);
}

bool orvo_scene_setup_timer_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    if(event->type == SceneManagerEventTypeBack) {
        orvo_pop_location(app);
        // Returning false after popping the location lets the manager go back to Setup.
        return false;
    }
    return true;
}

void orvo_scene_setup_timer_on_exit(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneSetupTimer>(app);
    gui_lock(app->gui);
    // Copied under the lock because the front callbacks write timer_config on the GUI thread; once
    // the lists are freed no callback can change it.
    const OrvoTimerConfig config = state->timer_config;
    var_item_list_free(state->containers[kFront].list);
    var_item_list_free(state->containers[kBack].list);
    gui_unlock(app->gui);
    // Applied to the engine, stored in the settings and saved on every exit, even when nothing
    // changed.
    orvo_timer_set_config(app->orvo_timer, &config);
    app->settings.timer_config = config;
    orvo_settings_save(&app->settings);
    *state = {};
}

const Scene orvo_scene_setup_timer = {orvo_scene_setup_timer_on_enter,
                                      orvo_scene_setup_timer_on_exit,
                                      orvo_scene_setup_timer_on_event, sizeof(OrvoSceneSetupTimer)};
