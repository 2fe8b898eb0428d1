/*
 * Creates, links, deletes and queries the object tree, keeps object flags and states, and sends
 * events to objects. Creation takes two steps: lv_obj_class_create_obj allocates the object and
 * hooks it to its parent or the default display, then lv_obj_class_init_obj applies the theme and
 * the constructors and sends the parent's notifications. lv_obj_send_event pushes each event onto
 * a stack headed by lv::g().event_head. send_core runs the class handlers, then the object's
 * callbacks, then moves up to the parent. Deletion uses that stack to mark events still under way,
 * and removing a callback during a send only clears it, so walks already running stay valid.
 */
#include <algorithm>

#include "lv_internal.h"

namespace {

// Screens get only the first set of flags. Children also get press lock, scroll chaining and
// gesture bubbling.
void obj_constructor(const lv_obj_class_t*, lv_obj_t* obj) {
    obj->flags |= LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SNAPPABLE | LV_OBJ_FLAG_CLICK_FOCUSABLE |
                  LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_ELASTIC |
                  LV_OBJ_FLAG_SCROLL_MOMENTUM | LV_OBJ_FLAG_SCROLL_WITH_ARROW;
    if(obj->parent)
        obj->flags |=
            LV_OBJ_FLAG_PRESS_LOCK | LV_OBJ_FLAG_SCROLL_CHAIN | LV_OBJ_FLAG_GESTURE_BUBBLE;
}

// Whether the object's own size or place follows its children.
bool depends_on_children(const lv_obj_t* obj) {
    // Any one of the four checks is enough: content-sized width or height, a layout, or an align
    // other than the default.
    return lv_obj_get_style_width(obj, LV_PART_MAIN) == LV_SIZE_CONTENT ||
           lv_obj_get_style_height(obj, LV_PART_MAIN) == LV_SIZE_CONTENT ||
           lv_obj_get_style_layout(obj, LV_PART_MAIN) != LV_LAYOUT_NONE ||
           lv_obj_get_style_align(obj, LV_PART_MAIN) != LV_ALIGN_DEFAULT;
}

// The focused and edited states follow the group's events, as in LVGL, so
// that a FOCUSED sent again (e.g. when editing starts) updates them.
void obj_event(const lv_obj_class_t*, lv_event_t* e) {
    lv_obj_t* obj = lv_event_get_current_target_obj(e);
    switch(e->code) {
    case LV_EVENT_FOCUSED:
        if(lv_obj_has_flag(obj, LV_OBJ_FLAG_SCROLL_ON_FOCUS))
            lv_obj_scroll_to_view_recursive(obj, LV_ANIM_ON);
        if(lv_group_get_editing(lv_obj_get_group(obj))) {
            lv_obj_add_state(obj, LV_STATE_FOCUSED | LV_STATE_EDITED);
        } else {
            lv_obj_add_state(obj, LV_STATE_FOCUSED);
            lv_obj_remove_state(obj, LV_STATE_EDITED);
        }
        break;
    case LV_EVENT_DEFOCUSED:
        // FOCUS_KEY goes with FOCUSED and EDITED, so an object that loses focus keeps none of the
        // three.
        lv_obj_remove_state(obj, LV_STATE_FOCUSED | LV_STATE_EDITED | LV_STATE_FOCUS_KEY);
        break;
    case LV_EVENT_CHILD_CHANGED:
        if(depends_on_children(obj)) lv::mark_layout_dirty(obj);
        break;
    default:
        break;
    }
}

// The recursion reaches the root class first, so base constructors run before derived ones and a
// derived constructor sees the base's setup.
void call_constructors(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    if(class_p->base_class) call_constructors(class_p->base_class, obj);
    if(class_p->constructor_cb) class_p->constructor_cb(class_p, obj);
}

void call_destructors(lv_obj_t* obj) {
    // Walks from the object's own class toward the root, the reverse of the constructor order.
    for(const lv_obj_class_t* c = obj->class_p; c; c = c->base_class) {
        if(c->destructor_cb) c->destructor_cb(c, obj);
    }
}

void remove_from_parent(lv_obj_t* obj) {
    if(obj->parent == nullptr) {
        // For a root, the display's screen list and any layer slot that points to it are cleared,
        // so the display keeps no pointer to the freed object.
        if(lv_display_t* disp = obj->spec_attr->disp) {
            auto& s = disp->screens;
            s.erase(std::remove(s.begin(), s.end(), obj), s.end());
            if(disp->act_scr == obj) disp->act_scr = nullptr;
            if(disp->top_layer == obj) disp->top_layer = nullptr;
            if(disp->sys_layer == obj) disp->sys_layer = nullptr;
            if(disp->bottom_layer == obj) disp->bottom_layer = nullptr;
        }
        return;
    }
    auto& c = lv::children(obj->parent);
    c.erase(std::remove(c.begin(), c.end(), obj), c.end());
}

// Children go first to last, after their parent has heard LV_EVENT_DELETE.
// The object's own callbacks are dropped once they have heard it: what is
// sent while it is taken apart (DEFOCUSED from its group) reaches only its
// class.
void delete_core(lv_obj_t* obj) {
    // Set before anything is sent, so an lv_obj_delete on this object from inside a DELETE
    // callback returns at once.
    obj->is_deleting = 1;
    lv_obj_send_event(obj, LV_EVENT_DELETE, nullptr);
    // Every event still being sent to or from this object is flagged, so send_core and
    // send_event_list stop before they touch it again after it is freed.
    for(lv_event_t* e = lv::g().event_head; e; e = e->prev) {
        if(e->current_target == obj || e->original_target == obj) e->deleted = true;
    }
    obj->spec_attr->events.clear();
    // Always the front child: delete_core removes the child from this vector through
    // remove_from_parent, so the loop ends when the vector is empty. Children get no CHILD_DELETED
    // notification for their parent.
    while(!lv::children(obj).empty())
        delete_core(lv::children(obj).front());
    lv_group_remove_obj(obj);
    lv::anims_delete_of(obj);
    call_destructors(obj);
    remove_from_parent(obj);
    // spec_attr came from new and the object from lv_malloc_zeroed, so each is released by its
    // matching call.
    delete obj->spec_attr;
    lv_free(obj);
}

}  // namespace

// The class at the root of the class chains. It brings obj_constructor and obj_event, and other
// classes reach its handlers through base_class.
const lv_obj_class_t lv_obj_class = {
    nullptr,
    obj_constructor,
    nullptr,
    obj_event,
    nullptr,
    "obj",
    LV_DPI_DEF,
    LV_DPI_DEF,
    LV_OBJ_CLASS_EDITABLE_FALSE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
    sizeof(lv_obj_t),
    0,
};

lv_obj_t* lv_obj_class_create_obj(const lv_obj_class_t* class_p, lv_obj_t* parent) {
    // Zeroed to the class's instance_size, so the fields a subclass adds beyond lv_obj_t start at
    // zero.
    auto* obj = static_cast<lv_obj_t*>(lv_malloc_zeroed(class_p->instance_size));
    obj->class_p = class_p;
    obj->parent = parent;
    obj->spec_attr = new lv_obj_spec_attr_t;
    if(parent == nullptr) {
        lv_display_t* disp = lv_display_get_default();
        obj->spec_attr->disp = disp;
        if(disp) {
            disp->screens.push_back(obj);
            // A screen covers the whole display: 320 x 240 gives (0,0)-(319,239). Without a
            // default display the screen is listed nowhere and has no display.
            lv_area_set(&obj->coords, 0, 0, disp->hor_res - 1, disp->ver_res - 1);
        }
    } else {
        lv::children(parent).push_back(obj);
        // A child starts as an empty area at its parent's top-left corner (x2 = x1 - 1, width 0)
        // until a layout or size refresh places it.
        lv_area_set(&obj->coords, parent->coords.x1, parent->coords.y1, parent->coords.x1 - 1,
                    parent->coords.y1 - 1);
    }
    return obj;
}

// As LVGL: the theme's styles first, then the constructors from the base
// class down, with style refreshes held back; then one refresh
// (STYLE_CHANGED to the object) and the parent hears CHILD_CHANGED and
// CHILD_CREATED, the latter bubbling up to the screen.
void lv_obj_class_init_obj(lv_obj_t* obj) {
    lv::mark_layout_dirty(obj);
    // As LVGL: refreshing is switched back on, not restored, so a child
    // created inside a parent's constructor gets its styles refreshed.
    auto& g = lv::g();
    // Holds back the refreshes that each style added by the theme or the constructors would cause,
    // so the one full refresh below does the work.
    g.style_refresh = false;
    lv::theme_apply(obj);
    call_constructors(obj->class_p, obj);
    g.style_refresh = true;
    lv_obj_refresh_style(obj, LV_PART_ANY, LV_STYLE_PROP_ANY);
    // Runs after the style refresh, so a size taken from the content sees the final styles.
    lv_obj_refresh_self_size(obj);
    if(lv_obj_t* parent = obj->parent) {
        lv_obj_send_event(parent, LV_EVENT_CHILD_CHANGED, obj);
        lv_obj_send_event(parent, LV_EVENT_CHILD_CREATED, obj);
        lv_obj_invalidate(obj);
    }
}

lv_obj_t* lv_obj_create(lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(&lv_obj_class, parent);
    lv_obj_class_init_obj(obj);
    return obj;
}

void lv_obj_delete(lv_obj_t* obj) {
    // Ignores null and an object already being deleted, which covers nested deletes from
    // callbacks.
    if(obj == nullptr || obj->is_deleting) return;
    // Invalidated while its coordinates are still there, so the area it covered is redrawn.
    lv_obj_invalidate(obj);
    // Saved first because delete_core frees obj, and the parent still needs its layout pass and
    // notifications.
    lv_obj_t* parent = obj->parent;
    delete_core(obj);
    if(parent) {
        lv::mark_layout_dirty(parent);
        lv_obj_send_event(parent, LV_EVENT_CHILD_CHANGED, nullptr);
        lv_obj_send_event(parent, LV_EVENT_CHILD_DELETED, nullptr);
    }
}

// Deletes the children first to last, then forgets the scroll position
// (stopping any scroll animation).
void lv_obj_clean(lv_obj_t* obj) {
    lv_obj_invalidate(obj);
    while(!lv::children(obj).empty())
        lv_obj_delete(lv::children(obj).front());
    // Scrolling to the origin without animation comes first, then the stored offset is zeroed,
    // because with no children left there is no content to keep it.
    lv_obj_scroll_to(obj, 0, 0, LV_ANIM_OFF);
    obj->spec_attr->scroll = {0, 0};
    lv_obj_invalidate(obj);
}

bool lv_obj_is_valid(const lv_obj_t* obj) {
    // A search through every display's screens and all their descendants. It costs time in
    // proportion to the whole tree and returns false for a pointer that was freed or never
    // created.
    for(lv_display_t* d : lv::g().displays) {
        for(lv_obj_t* s : d->screens) {
            if(s == obj) return true;
            std::vector<lv_obj_t*> stack{s};
            while(!stack.empty()) {
                lv_obj_t* o = stack.back();
                stack.pop_back();
                for(lv_obj_t* c : lv::children(o)) {
                    if(c == obj) return true;
                    stack.push_back(c);
                }
            }
        }
    }
    return false;
}

void lv_obj_add_flag(lv_obj_t* obj, lv_obj_flag_t f) {
    lv_obj_update_flag(obj, f, true);
}

void lv_obj_remove_flag(lv_obj_t* obj, lv_obj_flag_t f) {
    lv_obj_update_flag(obj, f, false);
}

void lv_obj_update_flag(lv_obj_t* obj, lv_obj_flag_t f, bool v) {
    lv_obj_flag_t old = obj->flags;
    // Returns when no bit would change. Adding a flag that is already set causes no invalidation
    // or layout work.
    if(old == (v ? (old | f) : (old & ~f))) return;
    // Invalidated before and after the change, so the area is redrawn both when the object is
    // hidden and when it is shown.
    if(f & LV_OBJ_FLAG_HIDDEN) lv_obj_invalidate(obj);
    obj->flags = v ? (old | f) : (old & ~f);
    if(f & LV_OBJ_FLAG_HIDDEN) lv_obj_invalidate(obj);
    // These flags change whether the object takes part in its parent's layout, so both it and its
    // parent are marked.
    if(f & (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING)) {
        lv::mark_layout_dirty(obj);
        if(obj->parent) lv::mark_layout_dirty(obj->parent);
    }
    if(f & LV_OBJ_FLAG_SCROLLABLE) lv_obj_invalidate(obj);
}

bool lv_obj_has_flag(const lv_obj_t* obj, lv_obj_flag_t f) {
    // True only when all bits of f are set. lv_obj_has_flag_any needs just one.
    return (obj->flags & f) == f;
}

bool lv_obj_has_flag_any(const lv_obj_t* obj, lv_obj_flag_t f) {
    return (obj->flags & f) != 0;
}

void lv_obj_set_state(lv_obj_t* obj, lv_state_t state, bool v) {
    lv_state_t prev = obj->state;
    // For example, state CHECKED with PRESSED removed by v = false leaves CHECKED. Asking to clear
    // a bit that is already clear returns at the next line.
    lv_state_t next = v ? (prev | state) : (prev & ~state);
    if(next == prev) return;
    obj->state = next;
    // A state can change any property, including sizes; without a style for
    // the state nothing needs refreshing.
    if(lv::state_changes_styles(obj, prev, next))
        lv_obj_refresh_style(obj, LV_PART_ANY, LV_STYLE_PROP_ANY);
}

void lv_obj_add_state(lv_obj_t* obj, lv_state_t state) {
    lv_obj_set_state(obj, state, true);
}

void lv_obj_remove_state(lv_obj_t* obj, lv_state_t state) {
    lv_obj_set_state(obj, state, false);
}

lv_state_t lv_obj_get_state(const lv_obj_t* obj) {
    return obj->state;
}

bool lv_obj_has_state(const lv_obj_t* obj, lv_state_t state) {
    // Unlike lv_obj_has_flag, one matching bit is enough here.
    return (obj->state & state) != 0;
}

lv_obj_t* lv_obj_get_parent(const lv_obj_t* obj) {
    return obj ? obj->parent : nullptr;
}

lv_obj_t* lv_obj_get_child(const lv_obj_t* obj, int32_t idx) {
    auto& c = lv::children(obj);
    int32_t n = static_cast<int32_t>(c.size());
    // A negative index counts from the end: with 3 children, -1 gives index 2 and -4 gives
    // nullptr.
    if(idx < 0) idx += n;
    return (idx >= 0 && idx < n) ? c[static_cast<size_t>(idx)] : nullptr;
}

uint32_t lv_obj_get_child_count(const lv_obj_t* obj) {
    return obj ? static_cast<uint32_t>(lv::children(obj).size()) : 0;
}

int32_t lv_obj_get_index(const lv_obj_t* obj) {
    // Screens have no index. Any child is found in its parent's vector, so the find never reaches
    // the end.
    if(obj->parent == nullptr) return -1;
    auto& c = lv::children(obj->parent);
    return static_cast<int32_t>(std::find(c.begin(), c.end(), obj) - c.begin());
}

// The old parent hears CHILD_CHANGED and CHILD_DELETED, the new one
// CHILD_CHANGED and CHILD_CREATED, the latter two without the child, as LVGL
// sends them.
void lv_obj_set_parent(lv_obj_t* obj, lv_obj_t* parent) {
    // Screens cannot be moved under a parent, a child cannot become a screen, and moving to the
    // same parent does nothing.
    if(obj->parent == nullptr || parent == nullptr || obj->parent == parent) return;
    lv_obj_invalidate(obj);
    lv_obj_t* old = obj->parent;
    remove_from_parent(obj);
    obj->parent = parent;
    lv::children(parent).push_back(obj);
    // The old parent's layout is marked before it hears its events, so its handlers can rely on
    // the flag.
    lv::mark_layout_dirty(old);
    lv_obj_send_event(old, LV_EVENT_CHILD_CHANGED, obj);
    lv_obj_send_event(old, LV_EVENT_CHILD_DELETED, nullptr);
    lv_obj_send_event(parent, LV_EVENT_CHILD_CHANGED, obj);
    lv_obj_send_event(parent, LV_EVENT_CHILD_CREATED, nullptr);
    lv::mark_layout_dirty(obj);
    lv_obj_invalidate(obj);
}

// An index out of range, or the object's own, changes nothing.
void lv_obj_move_to_index(lv_obj_t* obj, int32_t index) {
    lv_obj_t* parent = obj->parent;
    if(parent == nullptr) return;
    auto& c = lv::children(parent);
    int32_t n = static_cast<int32_t>(c.size());
    if(index < 0) index += n;
    // With 4 children, -1 becomes 3. An index equal to the current one returns before the vector
    // is touched.
    if(index < 0 || index >= n || index == lv_obj_get_index(obj)) return;
    // After the erase the vector is one shorter, so inserting at index leaves the object at
    // exactly that index, the last slot included.
    c.erase(std::find(c.begin(), c.end(), obj));
    c.insert(c.begin() + index, obj);
    lv::mark_layout_dirty(parent);
    lv_obj_send_event(parent, LV_EVENT_CHILD_CHANGED, nullptr);
    lv_obj_invalidate(parent);
}

void lv_obj_move_foreground(lv_obj_t* obj) {
    lv_obj_move_to_index(obj, -1);
}

void lv_obj_move_background(lv_obj_t* obj) {
    lv_obj_move_to_index(obj, 0);
}

lv_obj_t* lv_obj_get_screen(const lv_obj_t* obj) {
    return lv::root_of(obj);
}

lv_display_t* lv_obj_get_display(const lv_obj_t* obj) {
    // The display is stored only on roots. A screen created without a default display gives null.
    return lv::root_of(obj)->spec_attr->disp;
}

const lv_obj_class_t* lv_obj_get_class(const lv_obj_t* obj) {
    return obj->class_p;
}

bool lv_obj_check_type(const lv_obj_t* obj, const lv_obj_class_t* class_p) {
    // Matches only the exact class. lv_obj_has_class also accepts base classes.
    return obj && obj->class_p == class_p;
}

bool lv_obj_has_class(const lv_obj_t* obj, const lv_obj_class_t* class_p) {
    for(const lv_obj_class_t* c = obj ? obj->class_p : nullptr; c; c = c->base_class) {
        if(c == class_p) return true;
    }
    return false;
}

void lv_obj_set_user_data(lv_obj_t* obj, void* user_data) {
    obj->user_data = user_data;
}

void* lv_obj_get_user_data(lv_obj_t* obj) {
    return obj->user_data;
}

lv_group_t* lv_obj_get_group(const lv_obj_t* obj) {
    return obj->spec_attr->group;
}

lv_obj_t* lv::root_of(const lv_obj_t* obj) {
    while(obj->parent)
        obj = obj->parent;
    return const_cast<lv_obj_t*>(obj);
}

bool lv::is_effectively_hidden(const lv_obj_t* obj) {
    for(; obj; obj = obj->parent) {
        if(obj->flags & LV_OBJ_FLAG_HIDDEN) return true;
    }
    return false;
}

// Events

lv_event_dsc_t* lv_obj_add_event_cb(lv_obj_t* obj,
                                    lv_event_cb_t event_cb,
                                    lv_event_code_t filter,
                                    void* user_data) {
    // Each descriptor is held by its own unique_ptr, so the returned pointer stays valid when the
    // vector grows.
    obj->spec_attr->events.push_back(
        std::make_unique<lv_event_dsc_t>(lv_event_dsc_t{event_cb, filter, user_data}));
    return obj->spec_attr->events.back().get();
}

static uint32_t remove_events(
    lv::EventList& list, lv_event_cb_t cb, bool match_data, void* user_data, bool first) {
    uint32_t removed = 0;
    for(auto it = list.begin(); it != list.end();) {
        // A null user_data matches only when match_data is off. Removing by user data checks the
        // pointer for equality.
        if((*it)->cb == cb && (!match_data || (*it)->user_data == user_data)) {
            // Cleared, not erased: a send in progress may be walking the list.
            (*it)->cb = nullptr;
            removed++;
            if(first) break;
        }
        ++it;
    }
    // Cleared entries are erased only when no event is being sent. Otherwise they stay, skipped by
    // send_event_list, until a later removal made outside any send, and lv_obj_get_event_count
    // still counts them.
    if(lv::g().event_head == nullptr) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const auto& d) { return d->cb == nullptr; }),
                   list.end());
    }
    return removed;
}

bool lv_obj_remove_event_cb(lv_obj_t* obj, lv_event_cb_t event_cb) {
    return remove_events(obj->spec_attr->events, event_cb, false, nullptr, true) > 0;
}

uint32_t lv_obj_remove_event_cb_with_user_data(lv_obj_t* obj,
                                               lv_event_cb_t event_cb,
                                               void* user_data) {
    return remove_events(obj->spec_attr->events, event_cb, true, user_data, false);
}

uint32_t lv_obj_get_event_count(lv_obj_t* obj) {
    return static_cast<uint32_t>(obj->spec_attr->events.size());
}

void lv::send_event_list(lv::EventList& list, lv_event_t* e) {
    // The deleted flag first: the list goes with an object deleted by a callback.
    for(size_t i = 0; !e->deleted && !e->stop_processing && i < list.size(); i++) {
        lv_event_dsc_t* d = list[i].get();
        if(d->cb == nullptr) continue;
        if(d->filter != LV_EVENT_ALL && d->filter != e->code) continue;
        // Each callback sees the user_data of its own descriptor.
        e->user_data = d->user_data;
        d->cb(e);
    }
}

// Whether the event goes on to the current target's parent. Cases:
//   CHILD_CREATED, CHILD_DELETED      always, up to the screen
//   events about the object itself   never (the parent hears of it otherwise)
//   any other                        if the current target has EVENT_BUBBLE
static bool is_bubbled(const lv_event_t* e) {
    if(e->stop_bubbling) return false;
    switch(e->code) {
    case LV_EVENT_CHILD_CREATED:
    case LV_EVENT_CHILD_DELETED:
        return true;
    default:
        break;
    }
    // Checked on each object in turn, so bubbling stops at the first ancestor without
    // EVENT_BUBBLE.
    if(!lv_obj_has_flag(static_cast<const lv_obj_t*>(e->current_target), LV_OBJ_FLAG_EVENT_BUBBLE))
        return false;
    switch(e->code) {
    case LV_EVENT_DELETE:
    case LV_EVENT_CHILD_CHANGED:
    case LV_EVENT_SIZE_CHANGED:
    case LV_EVENT_STYLE_CHANGED:
    case LV_EVENT_GET_SELF_SIZE:
        return false;
    default:
        return true;
    }
}

static lv_result_t send_core(lv_event_t* e) {
    auto* obj = static_cast<lv_obj_t*>(e->current_target);
    // A null class starts the class handlers at the object's own class, so they run before any
    // registered callback.
    lv_obj_event_base(nullptr, e);
    if(e->deleted) return LV_RESULT_INVALID;
    lv::send_event_list(obj->spec_attr->events, e);
    if(e->deleted) return LV_RESULT_INVALID;
    if(obj->parent && is_bubbled(e)) {
        e->current_target = obj->parent;
        // Carries the same event struct upward, so original_target keeps the first object and the
        // stop flags carry over.
        return send_core(e);
    }
    return LV_RESULT_OK;
}

lv_result_t lv_obj_send_event(lv_obj_t* obj, lv_event_code_t event_code, void* param) {
    if(obj == nullptr) return LV_RESULT_OK;
    // The event lives on this stack frame and is linked to the one being sent, which makes a stack
    // of nested sends that delete_core can walk.
    lv_event_t e{obj, obj, event_code, nullptr, param, lv::g().event_head, false, false, false};
    lv::g().event_head = &e;
    lv_result_t res = send_core(&e);
    // Restored even when the target was deleted, because the event ends with this frame.
    lv::g().event_head = e.prev;
    return res;
}

lv_result_t lv_obj_event_base(const lv_obj_class_t* class_p, lv_event_t* e) {
    auto* obj = static_cast<lv_obj_t*>(e->current_target);
    // A class handler passes its own class to reach the nearest ancestor class that has an
    // event_cb. Classes without one are skipped.
    const lv_obj_class_t* base = class_p ? class_p->base_class : obj->class_p;
    while(base && base->event_cb == nullptr)
        base = base->base_class;
    if(base == nullptr) return LV_RESULT_OK;
    base->event_cb(base, e);
    return e->deleted ? LV_RESULT_INVALID : LV_RESULT_OK;
}

void* lv_event_get_target(lv_event_t* e) {
    return e->original_target;
}

void* lv_event_get_current_target(lv_event_t* e) {
    return e->current_target;
}

lv_obj_t* lv_event_get_target_obj(lv_event_t* e) {
    return static_cast<lv_obj_t*>(e->original_target);
}

lv_obj_t* lv_event_get_current_target_obj(lv_event_t* e) {
    return static_cast<lv_obj_t*>(e->current_target);
}

lv_event_code_t lv_event_get_code(lv_event_t* e) {
    // The PREPROCESS bit is stripped, so callbacks compare against plain event codes.
    return static_cast<lv_event_code_t>(e->code & ~LV_EVENT_PREPROCESS);
}

void* lv_event_get_param(lv_event_t* e) {
    return e->param;
}

void* lv_event_get_user_data(lv_event_t* e) {
    return e->user_data;
}

void lv_event_stop_bubbling(lv_event_t* e) {
    e->stop_bubbling = true;
}

void lv_event_stop_processing(lv_event_t* e) {
    e->stop_processing = true;
}

lv_point_t* lv_event_get_self_size_info(lv_event_t* e) {
    // Only meaningful for GET_SELF_SIZE, whose param is a point. For other codes it reinterprets
    // whatever param holds.
    return static_cast<lv_point_t*>(e->param);
}
