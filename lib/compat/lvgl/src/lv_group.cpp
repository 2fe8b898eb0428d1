#include <algorithm>

#include "lv_internal.h"

namespace {

bool focusable(const lv_obj_t* obj) {
    if(obj->is_deleting || lv_obj_has_state(obj, LV_STATE_DISABLED)) return false;
    return !lv::is_effectively_hidden(obj);
}

void focus(lv_group_t* group, lv_obj_t* obj) {
    if(group->focused == obj) return;
    if(lv_obj_t* old = group->focused) {
        lv_obj_remove_state(old, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY);
        lv_obj_send_event(old, LV_EVENT_DEFOCUSED, nullptr);
    }
    group->focused = obj;
    if(obj) {
        lv_obj_add_state(obj, LV_STATE_FOCUSED);
        lv_obj_send_event(obj, LV_EVENT_FOCUSED, nullptr);
    }
}

// Moves the focus by `step` from the focused object to the next focusable one.
void focus_step(lv_group_t* group, int step) {
    auto& objs = group->objs;
    if(objs.empty()) return;
    auto n = static_cast<int>(objs.size());
    int start = -1;
    if(group->focused) {
        start =
            static_cast<int>(std::find(objs.begin(), objs.end(), group->focused) - objs.begin());
    } else if(step < 0) {
        start = n;
    }
    int i = start;
    for(int tries = 0; tries < n; tries++) {
        i += step;
        if(i < 0 || i >= n) {
            if(!group->wrap && group->focused) return;
            i = (i + n) % n;
        }
        if(focusable(objs[static_cast<size_t>(i)])) {
            focus(group, objs[static_cast<size_t>(i)]);
            return;
        }
    }
}

}  // namespace

lv_group_t* lv_group_create(void) {
    return new lv_group_t;
}

void lv_group_delete(lv_group_t* group) {
    if(group == nullptr) return;
    for(lv_obj_t* o : group->objs)
        o->spec_attr->group = nullptr;
    delete group;
}

void lv_group_add_obj(lv_group_t* group, lv_obj_t* obj) {
    if(obj->spec_attr->group == group) return;
    if(obj->spec_attr->group) lv_group_remove_obj(obj);
    obj->spec_attr->group = group;
    group->objs.push_back(obj);
    if(group->focused == nullptr) focus_step(group, 1);
}

void lv_group_remove_obj(lv_obj_t* obj) {
    lv_group_t* group = obj->spec_attr->group;
    if(group == nullptr) return;
    bool was_focused = group->focused == obj;
    auto& objs = group->objs;
    objs.erase(std::remove(objs.begin(), objs.end(), obj), objs.end());
    obj->spec_attr->group = nullptr;
    if(was_focused) {
        group->focused = nullptr;
        if(!obj->is_deleting) {
            lv_obj_remove_state(obj, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY);
            focus_step(group, 1);
        }
    }
}

void lv_group_remove_all_objs(lv_group_t* group) {
    for(lv_obj_t* o : group->objs)
        o->spec_attr->group = nullptr;
    group->objs.clear();
    group->focused = nullptr;
}

void lv_group_focus_obj(lv_obj_t* obj) {
    if(lv_group_t* group = obj->spec_attr->group) focus(group, obj);
}

void lv_group_focus_next(lv_group_t* group) {
    focus_step(group, 1);
}

void lv_group_focus_prev(lv_group_t* group) {
    focus_step(group, -1);
}

lv_obj_t* lv_group_get_focused(const lv_group_t* group) {
    return group ? group->focused : nullptr;
}

void lv_group_set_wrap(lv_group_t* group, bool en) {
    group->wrap = en;
}

bool lv_group_get_wrap(lv_group_t* group) {
    return group->wrap;
}

void lv_group_set_editing(lv_group_t* group, bool edit) {
    group->editing = edit;
}

bool lv_group_get_editing(const lv_group_t* group) {
    return group->editing;
}

uint32_t lv_group_get_obj_count(lv_group_t* group) {
    return static_cast<uint32_t>(group->objs.size());
}
