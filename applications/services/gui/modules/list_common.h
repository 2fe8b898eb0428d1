#pragma once

// Pieces shared by the list widgets (menu, submenu, variable-item list):
// their focus group, their scroll handling and the image-path fallback.
// Internal to the GUI modules; C++ only.

#include "load_error_image.h"
#include "lvgl.h"
#include "services/input/input.h"

namespace gui_list {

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
