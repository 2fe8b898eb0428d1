#include <algorithm>

#include "lv_internal.h"

namespace {

bool focusable(const lv_obj_t* obj) {
    if(obj->is_deleting || lv_obj_has_state(obj, LV_STATE_DISABLED)) return false;
    return !lv::is_effectively_hidden(obj);
}

// The focused and edited states follow these events (see the object class's
// handler). False if the old object was deleted by its DEFOCUSED.
bool focus(lv_group_t* group, lv_obj_t* obj) {
    if(lv_obj_t* old = group->focused; old && old != obj) {
        if(lv_obj_send_event(old, LV_EVENT_DEFOCUSED, nullptr) != LV_RESULT_OK) return false;
        lv_obj_invalidate(old);
    }
    group->focused = obj;
    if(obj) {
        if(lv_obj_send_event(obj, LV_EVENT_FOCUSED, nullptr) != LV_RESULT_OK) return false;
        lv_obj_invalidate(obj);
    }
    return true;
}

// Moves the focus by `step` from the focused object to the next focusable
// one; nothing happens if there is none but the focused one.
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
        lv_obj_t* candidate = objs[static_cast<size_t>(i)];
        if(candidate == group->focused) return;
        if(focusable(candidate)) {
            focus(group, candidate);
            return;
        }
    }
}

// LVGL's default refocus policy (LV_GROUP_REFOCUS_POLICY_PREV): the previous
// object, wrapping around whatever the group's wrap setting.
void refocus(lv_group_t* group) {
    bool wrap = group->wrap;
    group->wrap = true;
    focus_step(group, -1);
    group->wrap = wrap;
}

// Takes the focus away, as LVGL does when the group goes or is emptied.
void defocus(lv_group_t* group) {
    lv_obj_t* old = group->focused;
    group->focused = nullptr;
    if(old) {
        lv_obj_send_event(old, LV_EVENT_DEFOCUSED, nullptr);
        lv_obj_invalidate(old);
    }
}

}  // namespace

lv_group_t* lv_group_create(void) {
    return new lv_group_t;
}

void lv_group_delete(lv_group_t* group) {
    if(group == nullptr) return;
    defocus(group);
    for(lv_obj_t* o : group->objs)
        o->spec_attr->group = nullptr;
    delete group;
}

// As LVGL, an object added again goes to the end; the first object of an
// empty group gets the focus.
void lv_group_add_obj(lv_group_t* group, lv_obj_t* obj) {
    if(group == nullptr) return;
    lv_group_remove_obj(obj);
    obj->spec_attr->group = group;
    group->objs.push_back(obj);
    if(group->objs.size() == 1) refocus(group);
}

// The focused object hands the focus to the previous one. Cases:
//   it is the only object               it gets DEFOCUSED
//   another object can take the focus   DEFOCUSED to it, FOCUSED to the other
//   none can (all hidden or disabled)   the focus is dropped without events,
//                                       and the object keeps its state (LVGL)
void lv_group_remove_obj(lv_obj_t* obj) {
    lv_group_t* group = obj->spec_attr->group;
    if(group == nullptr) return;
    if(group->focused == obj) {
        if(group->objs.size() == 1)
            lv_obj_send_event(obj, LV_EVENT_DEFOCUSED, nullptr);
        else
            refocus(group);
        if(group->focused == obj) group->focused = nullptr;
    }
    auto& objs = group->objs;
    objs.erase(std::remove(objs.begin(), objs.end(), obj), objs.end());
    obj->spec_attr->group = nullptr;
}

void lv_group_remove_all_objs(lv_group_t* group) {
    defocus(group);
    for(lv_obj_t* o : group->objs)
        o->spec_attr->group = nullptr;
    group->objs.clear();
}

// As LVGL: editing ends, and focusing the focused object again sends
// FOCUSED again.
void lv_group_focus_obj(lv_obj_t* obj) {
    if(obj == nullptr) return;
    lv_group_t* group = obj->spec_attr->group;
    if(group == nullptr) return;
    lv_group_set_editing(group, false);
    focus(group, obj);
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

// The focused object hears FOCUSED again, which sets or clears its edited state.
void lv_group_set_editing(lv_group_t* group, bool edit) {
    if(group == nullptr || group->editing == edit) return;
    group->editing = edit;
    if(lv_obj_t* focused = group->focused) {
        if(lv_obj_send_event(focused, LV_EVENT_FOCUSED, nullptr) != LV_RESULT_OK) return;
        lv_obj_invalidate(focused);
    }
}

bool lv_group_get_editing(const lv_group_t* group) {
    return group != nullptr && group->editing;
}

uint32_t lv_group_get_obj_count(lv_group_t* group) {
    return static_cast<uint32_t>(group->objs.size());
}
