/*
 * Resolves style property values for objects and keeps their style lists and the screen in step
 * with changes. Each object's spec_attr->styles holds entries whose selector packs a part and a
 * state; local entries sit at the front, then added shared styles, newest first.
 * lv_obj_get_style_prop picks the best entry with find_own and, for inheritable properties, climbs
 * the parents' main parts before falling back to class sizes or the property default. Each add,
 * remove or local set that changes something ends in lv_obj_refresh_style, which redraws, sends
 * STYLE_CHANGED, marks layouts dirty and may walk the descendants.
 */
#include <algorithm>

#include "lv_internal.h"

namespace {

// The part lives in bits 16 to 23 and the state in bits 0 to 15, so a selector of 0x020001 splits
// into part 0x020000 and state 0x0001.
constexpr lv_style_selector_t kPartMask = 0xFF0000;
constexpr lv_style_selector_t kStateMask = 0xFFFF;

// The value of `prop` from the object's own styles: among the styles for
// `part` whose states the object has, the one with the highest state wins;
// at equal states the first in the list (local, then newest) wins.
bool find_own(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop, lv_style_value_t* out) {
    // -1 means nothing found yet; an entry with state 0 has weight 0, so it still counts.
    int32_t weight = -1;
    for(const lv::StyleEntry& entry : obj->spec_attr->styles) {
        lv_part_t part_act = entry.selector & kPartMask;
        lv_state_t state_act = static_cast<lv_state_t>(entry.selector & kStateMask);
        if(part_act != part) continue;
        // Skips entries that need a state bit the object lacks: an entry state 0x0003 on object
        // state 0x0001 gives 0x0003 & ~0x0001 = 0x0002, so it is skipped.
        if(state_act & ~obj->state) continue;
        // Using <= keeps the earlier entry on a tie, so list order decides between equal states.
        if(static_cast<int32_t>(state_act) <= weight) continue;
        lv_style_value_t v;
        if(lv_style_get_prop(entry.style, prop, &v) == LV_STYLE_RES_FOUND) {
            *out = v;
            // Every state that passed the filter is a subset of the object's bits, so its value is
            // at most obj->state; an exact match cannot be beaten and the scan stops.
            if(state_act == obj->state) return true;
            weight = state_act;
        }
    }
    return weight >= 0;
}

// Walks the class chain and takes the first non-zero width_def or height_def; zero counts as
// unset, and the result is 0 when no class sets one.
lv_style_value_t class_default_size(const lv_obj_t* obj, lv_style_prop_t prop) {
    for(const lv_obj_class_t* c = obj->class_p; c; c = c->base_class) {
        int32_t def = prop == LV_STYLE_WIDTH ? c->width_def : c->height_def;
        if(def != 0) return {.num = def};
    }
    return {.num = 0};
}

// Visits the object before its children, depth first.
void for_each_obj(lv_obj_t* obj, void (*fn)(lv_obj_t*, void*), void* ctx) {
    fn(obj, ctx);
    auto kids = lv::children(obj);
    for(lv_obj_t* c : kids)
        for_each_obj(c, fn, ctx);
}

// Every descendant hears that a property it may inherit changed.
void refresh_children_style(lv_obj_t* obj) {
    auto kids = lv::children(obj);
    for(lv_obj_t* child : kids) {
        lv_obj_invalidate(child);
        lv_obj_send_event(child, LV_EVENT_STYLE_CHANGED, nullptr);
        lv_obj_invalidate(child);
        refresh_children_style(child);
    }
}

// An object sized by content may resize when a non-main part changes, so such changes still count
// as layout changes.
bool is_content_sized(const lv_obj_t* obj) {
    return lv_obj_get_style_width(obj, LV_PART_MAIN) == LV_SIZE_CONTENT ||
           lv_obj_get_style_height(obj, LV_PART_MAIN) == LV_SIZE_CONTENT;
}

}  // namespace

lv_style_value_t lv_obj_get_style_prop(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop) {
    const lv_obj_t* o = obj;
    bool inherit = lv_style_prop_has_flag(prop, LV_STYLE_PROP_FLAG_INHERITABLE);
    while(o) {
        lv_style_value_t v;
        if(find_own(o, part, prop, &v)) return v;
        // Non-inheritable properties stop at the object itself.
        if(!inherit) break;
        o = o->parent;
        // Ancestors are always asked for their main part, whatever part was requested.
        part = LV_PART_MAIN;
    }
    // Class default sizes apply only to the main part and are taken from obj's classes, not from
    // an ancestor's.
    if((prop == LV_STYLE_WIDTH || prop == LV_STYLE_HEIGHT) && part == LV_PART_MAIN) {
        return class_default_size(obj, prop);
    }
    return lv_style_prop_get_default(prop);
}

int32_t lv::style_num(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop) {
    // Reads one union member, so the caller must use the accessor matching the property's value
    // type.
    return lv_obj_get_style_prop(obj, part, prop).num;
}

lv_color_t lv::style_color(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop) {
    return lv_obj_get_style_prop(obj, part, prop).color;
}

const void* lv::style_ptr(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop) {
    return lv_obj_get_style_prop(obj, part, prop).ptr;
}

// As LVGL: STYLE_CHANGED only for properties that change the layout, and to
// the descendants only for any property or inherited ones that change sizes.
void lv_obj_refresh_style(lv_obj_t* obj, lv_style_selector_t selector, lv_style_prop_t prop) {
    // A global switch turns off all refresh work, including redraws and events.
    if(!lv::g().style_refresh) return;
    lv_obj_invalidate(obj);
    lv_part_t part = selector & kPartMask;
    bool main = part == LV_PART_ANY || part == LV_PART_MAIN;
    bool layout = lv_style_prop_has_flag(prop, LV_STYLE_PROP_FLAG_LAYOUT_UPDATE);
    bool ext_draw = lv_style_prop_has_flag(prop, LV_STYLE_PROP_FLAG_EXT_DRAW_UPDATE);
    bool inherit = lv_style_prop_has_flag(prop, LV_STYLE_PROP_FLAG_INHERITABLE);
    if(layout && (main || is_content_sized(obj))) {
        lv_obj_send_event(obj, LV_EVENT_STYLE_CHANGED, nullptr);
        lv::mark_layout_dirty(obj);
    }
    // A main-part layout change can move the object among its siblings, so the parent is laid out
    // again too.
    if(main && layout && obj->parent) lv::mark_layout_dirty(obj->parent);
    lv_obj_invalidate(obj);
    // PROP_ANY always reaches the descendants; a single property does only when inheritable and
    // affecting layout or extra draw size.
    if((prop == LV_STYLE_PROP_ANY || (inherit && (ext_draw || layout))) &&
       part != LV_PART_SCROLLBAR) {
        refresh_children_style(obj);
    }
}

bool lv::state_changes_styles(const lv_obj_t* obj, lv_state_t from, lv_state_t to) {
    for(const lv::StyleEntry& entry : obj->spec_attr->styles) {
        auto state = static_cast<lv_state_t>(entry.selector & kStateMask);
        // True when an entry applies in one state and not the other: an entry state 0x0020 with
        // from 0 and to 0x0020 flips from unmatched to matched. Properties are not compared.
        if(((state & ~from) == 0) != ((state & ~to) == 0)) return true;
    }
    return false;
}

void lv_obj_add_style(lv_obj_t* obj, const lv_style_t* style, lv_style_selector_t selector) {
    auto& styles = obj->spec_attr->styles;
    // Inserts before the first shared entry, after all locals, so the new style beats older shared
    // ones but never a local one.
    auto first_shared = std::find_if(styles.begin(), styles.end(),
                                     [](const lv::StyleEntry& e) { return !e.is_local; });
    styles.insert(first_shared, lv::StyleEntry{style, selector, false});
    lv_obj_refresh_style(obj, selector, LV_STYLE_PROP_ANY);
}

void lv_obj_remove_style(lv_obj_t* obj, const lv_style_t* style, lv_style_selector_t selector) {
    auto* attr = obj->spec_attr;
    bool any_part = (selector & kPartMask) == LV_PART_ANY;
    bool any_state = (selector & kStateMask) == LV_STATE_ANY;
    bool removed = false;
    // i advances only when nothing is erased, since erasing shifts the next entry into slot i.
    for(size_t i = 0; i < attr->styles.size();) {
        // A copy, because the entry is still read after erase invalidates references into the
        // vector.
        const lv::StyleEntry e = attr->styles[i];
        bool match = (style == nullptr || e.style == style) &&
                     (any_part || (e.selector & kPartMask) == (selector & kPartMask)) &&
                     (any_state || (e.selector & kStateMask) == (selector & kStateMask));
        if(!match) {
            i++;
            continue;
        }
        attr->styles.erase(attr->styles.begin() + static_cast<ptrdiff_t>(i));
        if(e.is_local) {
            auto& locals = attr->local_styles;
            // Frees the LocalStyle whose embedded style the removed entry pointed at, matched by
            // address.
            locals.erase(std::remove_if(locals.begin(), locals.end(),
                                        [&](const auto& l) { return &l->style == e.style; }),
                         locals.end());
        }
        removed = true;
    }
    // Refreshes once with the caller's selector and only if something was removed.
    if(removed) lv_obj_refresh_style(obj, selector, LV_STYLE_PROP_ANY);
}

void lv_obj_remove_style_all(lv_obj_t* obj) {
    // A null style matches every style, and the ANY part and state match every selector.
    lv_obj_remove_style(obj, nullptr, LV_PART_ANY | LV_STATE_ANY);
}

void lv_obj_report_style_change(lv_style_t* style) {
    for(lv_display_t* d : lv::g().displays) {
        // Walks a copy of the screen list, so changes to d->screens made during refresh events do
        // not affect the loop.
        auto screens = d->screens;
        for(lv_obj_t* s : screens) {
            for_each_obj(
                s,
                [](lv_obj_t* o, void* ctx) {
                    for(const auto& e : o->spec_attr->styles) {
                        // A null ctx matches the object's first entry; the return refreshes each
                        // object at most once, however many entries match.
                        if(ctx == nullptr || e.style == ctx) {
                            lv_obj_refresh_style(o, LV_PART_ANY, LV_STYLE_PROP_ANY);
                            return;
                        }
                    }
                },
                style);
        }
    }
}

void lv_obj_set_local_style_prop(lv_obj_t* obj,
                                 lv_style_prop_t prop,
                                 lv_style_value_t value,
                                 lv_style_selector_t selector) {
    auto* attr = obj->spec_attr;
    lv_style_t* target = nullptr;
    for(const auto& e : attr->styles) {
        // Each exact selector has at most one local style, which is reused.
        if(e.is_local && e.selector == selector) {
            target = const_cast<lv_style_t*>(e.style);
            break;
        }
    }
    if(target == nullptr) {
        attr->local_styles.push_back(std::make_unique<lv::LocalStyle>());
        // The LocalStyle is heap-owned through unique_ptr, so the pointer stored in the entry
        // stays valid as local_styles grows.
        target = &attr->local_styles.back()->style;
        // Inserted at the very front, ahead of all shared styles.
        attr->styles.insert(attr->styles.begin(), lv::StyleEntry{target, selector, true});
    }
    lv_style_set_prop(target, prop, value);
    lv_obj_refresh_style(obj, selector, prop);
}

bool lv_obj_remove_local_style_prop(lv_obj_t* obj,
                                    lv_style_prop_t prop,
                                    lv_style_selector_t selector) {
    for(const auto& e : obj->spec_attr->styles) {
        if(e.is_local && e.selector == selector) {
            // Returns false and skips the refresh when no local style has this selector or it
            // lacks the property; an emptied local style stays in the list.
            bool removed = lv_style_remove_prop(const_cast<lv_style_t*>(e.style), prop);
            if(removed) lv_obj_refresh_style(obj, selector, prop);
            return removed;
        }
    }
    return false;
}

// Defines a setter and getter for each property listed in lv_style_props.inc, casting the value in
// and out of the named union member.
#define LV_STYLE_PROP_DEF(name, ID, type, field)                                            \
    void lv_obj_set_style_##name(lv_obj_t* obj, type value, lv_style_selector_t selector) { \
        lv_style_value_t v{};                                                               \
        v.field = (decltype(v.field))(value);                                               \
        lv_obj_set_local_style_prop(obj, LV_STYLE_##ID, v, selector);                       \
    }                                                                                       \
    type lv_obj_get_style_##name(const lv_obj_t* obj, lv_part_t part) {                     \
        return (type)(lv_obj_get_style_prop(obj, part, LV_STYLE_##ID).field);               \
    }
#include "lv_style_props.inc"
#undef LV_STYLE_PROP_DEF

void lv_obj_set_style_pad_all(lv_obj_t* obj, int32_t value, lv_style_selector_t selector) {
    // Each side setter writes its own local property and refreshes on its own.
    lv_obj_set_style_pad_hor(obj, value, selector);
    lv_obj_set_style_pad_ver(obj, value, selector);
}

void lv_obj_set_style_pad_hor(lv_obj_t* obj, int32_t value, lv_style_selector_t selector) {
    lv_obj_set_style_pad_left(obj, value, selector);
    lv_obj_set_style_pad_right(obj, value, selector);
}

void lv_obj_set_style_pad_ver(lv_obj_t* obj, int32_t value, lv_style_selector_t selector) {
    lv_obj_set_style_pad_top(obj, value, selector);
    lv_obj_set_style_pad_bottom(obj, value, selector);
}

void lv_obj_set_style_pad_gap(lv_obj_t* obj, int32_t value, lv_style_selector_t selector) {
    lv_obj_set_style_pad_row(obj, value, selector);
    lv_obj_set_style_pad_column(obj, value, selector);
}

void lv_obj_set_style_margin_all(lv_obj_t* obj, int32_t value, lv_style_selector_t selector) {
    lv_obj_set_style_margin_hor(obj, value, selector);
    lv_obj_set_style_margin_ver(obj, value, selector);
}

void lv_obj_set_style_margin_hor(lv_obj_t* obj, int32_t value, lv_style_selector_t selector) {
    lv_obj_set_style_margin_left(obj, value, selector);
    lv_obj_set_style_margin_right(obj, value, selector);
}

void lv_obj_set_style_margin_ver(lv_obj_t* obj, int32_t value, lv_style_selector_t selector) {
    lv_obj_set_style_margin_top(obj, value, selector);
    lv_obj_set_style_margin_bottom(obj, value, selector);
}

void lv_obj_set_style_size(lv_obj_t* obj,
                           int32_t width,
                           int32_t height,
                           lv_style_selector_t selector) {
    lv_obj_set_style_width(obj, width, selector);
    lv_obj_set_style_height(obj, height, selector);
}

lv_opa_t lv_obj_get_style_opa_recursive(const lv_obj_t* obj, lv_part_t part) {
    // uint32_t keeps 255 * 255 within range during the multiply.
    uint32_t opa = lv_obj_get_style_opa(obj, part);
    for(const lv_obj_t* p = obj->parent; p && opa > 0; p = p->parent) {
        // Own 128 under a parent with 128 gives 128 * 128 / 255 = 64; the loop stops early once
        // the product reaches 0.
        opa = opa * lv_obj_get_style_opa(p, LV_PART_MAIN) / 255U;
    }
    return static_cast<lv_opa_t>(opa);
}
