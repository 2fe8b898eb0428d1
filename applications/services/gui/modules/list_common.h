#pragma once

// Pieces shared by the list widgets (menu, submenu, variable-item list):
// their focus group, their scroll handling and the image-path fallback.
// Internal to the GUI modules; C++ only.

#include "load_error_image.h"
#include "lvgl.h"
#include "services/input/input.h"

namespace gui_list {

// An object of `class_p` under `parent`, constructed and themed.
inline lv_obj_t* create(const lv_obj_class_t* class_p, lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(class_p, parent);
    lv_obj_class_init_obj(obj);
    return obj;
}

// A group of its own, without wrap-around and without an input device: the
// owner walks it through the widget input hook.
inline lv_group_t* group_create() {
    lv_group_t* group = lv_group_create();
    lv_group_set_wrap(group, false);
    return group;
}

// Moving the focus jumps the list at once instead of animating it.
inline void scroll_without_animation(lv_event_t* e) {
    if(auto* anim = static_cast<lv_anim_t*>(lv_event_get_param(e))) lv_anim_set_duration(anim, 0);
}

// A column flex container that scrolls without animation.
inline void list_setup(lv_obj_t* obj) {
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_COLUMN);
    lv_obj_add_event_cb(obj, scroll_without_animation, LV_EVENT_SCROLL_BEGIN, nullptr);
}

// The constructor and destructor of a list whose record holds its `group`.
// The items have left the group with their deletion already.
template <typename List>
void list_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    reinterpret_cast<List*>(obj)->group = group_create();
    list_setup(obj);
}

template <typename List>
void list_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* list = reinterpret_cast<List*>(obj);
    lv_group_delete(list->group);
    list->group = nullptr;
}

// For an item class's event handler: the item when `e` tells it that it
// gained (`*focused` true) or lost the focus itself, after LVGL's own
// handling; null for every other event and while the item is deleted (its
// children have gone already).
template <typename Item>
Item* focus_change(const lv_obj_class_t* item_class, lv_event_t* e, bool* focused) {
    if(lv_obj_event_base(item_class, e) != LV_RESULT_OK) return nullptr;
    lv_obj_t* obj = lv_event_get_current_target_obj(e);
    const lv_event_code_t code = lv_event_get_code(e);
    if((code != LV_EVENT_FOCUSED && code != LV_EVENT_DEFOCUSED) ||
       lv_event_get_target_obj(e) != obj || obj->is_deleting)
        return nullptr;
    *focused = code == LV_EVENT_FOCUSED;
    return reinterpret_cast<Item*>(obj);
}

// A row flex container that scrolls its list when it takes the focus.
inline void item_setup(lv_obj_t* obj) {
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_ROW);
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_add_flag(obj, LV_OBJ_FLAG_SCROLL_ON_FOCUS);
}

// Shows the image at `path`, or the load-error placeholder when the file
// cannot be read.
inline void image_set_path(lv_obj_t* image, const char* path) {
    lv_image_set_src(image, path);
    if(lv_image_get_src(image) == nullptr) lv_image_set_src(image, &I_load_error_9x9);
}

// The menu and submenu hook: Up and Down walk the group, Ok and Start call
// the focused item's callback. `Item` has `index`, `callback` and `context`.
template <typename Item>
bool select_input(lv_group_t* group, const InputEvent* event) {
    if(event->type != InputTypeShort) return false;
    switch(event->key) {
    case InputKeyUp:
        lv_group_focus_next(group);
        return true;
    case InputKeyDown:
        lv_group_focus_prev(group);
        return true;
    case InputKeyOk:
    case InputKeyStart:
        if(auto* item = reinterpret_cast<Item*>(lv_group_get_focused(group));
           item && item->callback) {
            item->callback(item->index, item->context);
        }
        return true;
    default:
        return false;
    }
}

// Adds or removes the focused state on `obj`.
inline void set_focused(lv_obj_t* obj, bool focused) {
    if(focused)
        lv_obj_add_state(obj, LV_STATE_FOCUSED);
    else
        lv_obj_remove_state(obj, LV_STATE_FOCUSED);
}

}  // namespace gui_list
