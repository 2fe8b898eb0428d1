/*
 * Scrolls objects by keeping an offset in spec_attr->scroll and moving every non-floating child's
 * absolute coordinates by the same amount. An immediate scroll sends SCROLL_BEGIN, moves through
 * lv::scroll_by_raw and sends SCROLL_END. An animated one starts one animation per axis, whose
 * steps turn the animated position into a delta, and sends END when the animation is deleted. The
 * bounded and scroll-to calls clamp against the extents that
 * lv_obj_get_scroll_top/bottom/left/right measure. Scroll-to-view works out, for each scrollable
 * ancestor, the move that brings an area inside its content box. The scrollbar code derives bar
 * rectangles from the same extents.
 */
#include <algorithm>
#include <utility>

#include "lv_internal.h"

namespace {

// The shortest bar in pixels, also kept when a bar is pushed back inside its track.
constexpr int32_t kScrollbarMinSize = 8;

void scroll_x_anim(void* obj, int32_t v) {
    auto* o = static_cast<lv_obj_t*>(obj);
    // The animated value is a scroll position and scroll_by_raw subtracts its delta, so going from
    // scroll.x 0 to v 30 passes dx -30 and leaves scroll.x at 30.
    lv::scroll_by_raw(o, o->spec_attr->scroll.x - v, 0);
}

void scroll_y_anim(void* obj, int32_t v) {
    auto* o = static_cast<lv_obj_t*>(obj);
    lv::scroll_by_raw(o, 0, o->spec_attr->scroll.y - v);
}

// Runs when a scroll animation ends, finished or interrupted; one that
// never started sends no end either.
void scroll_end(lv_anim_t* a) {
    if(!a->start_cb_called) return;
    lv_obj_send_event(static_cast<lv_obj_t*>(a->var), LV_EVENT_SCROLL_END, nullptr);
}

// True if the object or any ancestor is being deleted; the scroll-to-view calls skip such objects.
bool deleting(const lv_obj_t* obj) {
    for(; obj; obj = obj->parent) {
        if(obj->is_deleting) return true;
    }
    return false;
}

// Starts a scroll animation towards `target` (a scroll position); the
// SCROLL_BEGIN handler may change the animation or refuse the scroll.
void animate_scroll(lv_obj_t* obj, int32_t from, int32_t target, bool vertical) {
    lv_display_t* disp = lv_obj_get_display(obj);
    // Without a display, 100 pixels stands in for the resolution. The duration is 1000 ms per half
    // screen moved: on a 320-pixel axis a 160-pixel move gives 1000 before the clamp. std::max
    // keeps the divisor at 1 or more.
    int32_t res = disp ? (vertical ? disp->ver_res : disp->hor_res) : 100;
    uint32_t dist = static_cast<uint32_t>(LV_ABS(target - from));
    uint32_t t = LV_CLAMP(LV_SCROLL_ANIM_TIME_MIN,
                          dist * 1000U / static_cast<uint32_t>(std::max(res / 2, 1)),
                          LV_SCROLL_ANIM_TIME_MAX);
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, obj);
    lv_anim_set_values(&a, from, target);
    lv_anim_set_duration(&a, t);
    lv_anim_set_path_cb(&a, lv_anim_path_ease_out);
    lv_anim_set_exec_cb(&a, vertical ? scroll_y_anim : scroll_x_anim);
    lv_anim_set_deleted_cb(&a, scroll_end);
    // The handler receives the animation to adjust; a refusal means it never starts, so no
    // SCROLL_END follows.
    if(lv_obj_send_event(obj, LV_EVENT_SCROLL_BEGIN, &a) != LV_RESULT_OK) return;
    lv_anim_start(&a);
}

// `pending` is what the scrolls started for the descendants will still move
// the area by once their animations have run (LVGL's scroll_value), so that
// an ancestor scrolls for where the area is going, not where it is.
void scroll_area_into_view(const lv_area_t* area_now,
                           lv_obj_t* child,
                           lv_anim_enable_t anim,
                           lv_point_t* pending) {
    lv_obj_t* parent = child->parent;
    if(parent == nullptr || !lv_obj_has_flag(parent, LV_OBJ_FLAG_SCROLLABLE)) return;
    lv_area_t moved = *area_now;
    lv_area_move(&moved, pending->x, pending->y);
    const lv_area_t* area = &moved;
    int32_t y_scroll = 0;
    int32_t ptop = lv::space_top(parent);
    int32_t pbottom = lv::space_bottom(parent);
    switch(parent->spec_attr->scroll_snap_y) {
    case LV_SCROLL_SNAP_START:
        y_scroll = parent->coords.y1 + ptop - area->y1;
        break;
    case LV_SCROLL_SNAP_END:
        y_scroll = parent->coords.y2 - pbottom - area->y2;
        break;
    case LV_SCROLL_SNAP_CENTER: {
        int32_t pcy = parent->coords.y1 + ptop + lv_obj_get_content_height(parent) / 2;
        int32_t ccy = area->y1 + lv_area_get_height(area) / 2;
        y_scroll = pcy - ccy;
        break;
    }
    // With no snap, the area is scrolled only as far as needed, and the top edge wins when both
    // overflow. Example: parent y1 0, top space 10, area y1 -20 gives top_diff 30, so the content
    // moves 30 down.
    default: {
        int32_t top_diff = parent->coords.y1 + ptop - area->y1;
        int32_t bottom_diff = -(parent->coords.y2 - pbottom - area->y2);
        if(top_diff > 0)
            y_scroll = top_diff;
        else if(bottom_diff > 0)
            y_scroll = -bottom_diff;
        break;
    }
    }
    int32_t x_scroll = 0;
    int32_t pleft = lv::space_left(parent);
    int32_t pright = lv::space_right(parent);
    switch(parent->spec_attr->scroll_snap_x) {
    case LV_SCROLL_SNAP_START:
        x_scroll = parent->coords.x1 + pleft - area->x1;
        break;
    case LV_SCROLL_SNAP_END:
        x_scroll = parent->coords.x2 - pright - area->x2;
        break;
    case LV_SCROLL_SNAP_CENTER: {
        int32_t pcx = parent->coords.x1 + pleft + lv_obj_get_content_width(parent) / 2;
        x_scroll = pcx - (area->x1 + lv_area_get_width(area) / 2);
        break;
    }
    default: {
        int32_t left_diff = parent->coords.x1 + pleft - area->x1;
        int32_t right_diff = -(parent->coords.x2 - pright - area->x2);
        if(left_diff > 0)
            x_scroll = left_diff;
        else if(right_diff > 0)
            x_scroll = -right_diff;
        break;
    }
    }
    // A scroll still running stops (and ends) before the new one.
    lv_anim_delete(parent, scroll_y_anim);
    lv_anim_delete(parent, scroll_x_anim);
    // A move is kept only along allowed directions: a negative x_scroll (content moving left)
    // needs LV_DIR_LEFT, and so on for each sign and axis.
    uint8_t dir = parent->spec_attr->scroll_dir;
    if(!(dir & LV_DIR_LEFT) && x_scroll < 0) x_scroll = 0;
    if(!(dir & LV_DIR_RIGHT) && x_scroll > 0) x_scroll = 0;
    if(!(dir & LV_DIR_TOP) && y_scroll < 0) y_scroll = 0;
    if(!(dir & LV_DIR_BOTTOM) && y_scroll > 0) y_scroll = 0;
    // An immediate scroll has already moved area_now (it is the object's own coords), so only
    // animated moves still to come are added to pending.
    if(anim == LV_ANIM_ON) {
        pending->x += x_scroll;
        pending->y += y_scroll;
    }
    // Not bounded, so the parent may scroll past its content to show the area.
    lv_obj_scroll_by(parent, x_scroll, y_scroll, anim);
}

}  // namespace

// A positive dx moves children right and lowers scroll.x; floating children stay. If a SCROLL
// handler refuses, the object is not invalidated, and the refusal is passed back.
lv_result_t lv::scroll_by_raw(lv_obj_t* obj, int32_t dx, int32_t dy) {
    if(dx == 0 && dy == 0) return LV_RESULT_OK;
    obj->spec_attr->scroll.x -= dx;
    obj->spec_attr->scroll.y -= dy;
    for(lv_obj_t* c : lv::children(obj)) {
        if(!(c->flags & LV_OBJ_FLAG_FLOATING)) lv::move_subtree(c, dx, dy);
    }
    lv_result_t res = lv_obj_send_event(obj, LV_EVENT_SCROLL, nullptr);
    if(res != LV_RESULT_OK) return res;
    lv_obj_invalidate(obj);
    return LV_RESULT_OK;
}

void lv_obj_set_scrollbar_mode(lv_obj_t* obj, lv_scrollbar_mode_t mode) {
    obj->spec_attr->scrollbar_mode = static_cast<uint8_t>(mode);
    // Invalidated so the bars redraw in the new mode.
    lv_obj_invalidate(obj);
}

lv_scrollbar_mode_t lv_obj_get_scrollbar_mode(const lv_obj_t* obj) {
    return static_cast<lv_scrollbar_mode_t>(obj->spec_attr->scrollbar_mode);
}

void lv_obj_set_scroll_dir(lv_obj_t* obj, lv_dir_t dir) {
    obj->spec_attr->scroll_dir = static_cast<uint8_t>(dir);
}

lv_dir_t lv_obj_get_scroll_dir(const lv_obj_t* obj) {
    return static_cast<lv_dir_t>(obj->spec_attr->scroll_dir);
}

void lv_obj_set_scroll_snap_x(lv_obj_t* obj, lv_scroll_snap_t align) {
    obj->spec_attr->scroll_snap_x = static_cast<uint8_t>(align);
}

void lv_obj_set_scroll_snap_y(lv_obj_t* obj, lv_scroll_snap_t align) {
    obj->spec_attr->scroll_snap_y = static_cast<uint8_t>(align);
}

lv_scroll_snap_t lv_obj_get_scroll_snap_x(const lv_obj_t* obj) {
    return static_cast<lv_scroll_snap_t>(obj->spec_attr->scroll_snap_x);
}

lv_scroll_snap_t lv_obj_get_scroll_snap_y(const lv_obj_t* obj) {
    return static_cast<lv_scroll_snap_t>(obj->spec_attr->scroll_snap_y);
}

int32_t lv_obj_get_scroll_x(const lv_obj_t* obj) {
    return obj->spec_attr->scroll.x;
}

int32_t lv_obj_get_scroll_y(const lv_obj_t* obj) {
    return obj->spec_attr->scroll.y;
}

// The scroll offset itself is how far the content reaches above the visible area; the same holds
// for left.
int32_t lv_obj_get_scroll_top(lv_obj_t* obj) {
    return obj->spec_attr->scroll.y;
}

int32_t lv_obj_get_scroll_left(lv_obj_t* obj) {
    return obj->spec_attr->scroll.x;
}

// The reach is the lowest counted child's bottom plus margin, minus the inner bottom edge.
// Example: y2 199 with bottom space 10 puts the edge at 189, so a child ending at 249 gives 60.
// Self content overflow competes with it, and the result may be negative when everything fits.
int32_t lv_obj_get_scroll_bottom(lv_obj_t* obj) {
    int32_t child_res = LV_COORD_MIN;
    for(lv_obj_t* c : lv::children(obj)) {
        if(c->flags & (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING)) continue;
        child_res =
            std::max(child_res, c->coords.y2 + lv_obj_get_style_margin_bottom(c, LV_PART_MAIN));
    }
    if(child_res != LV_COORD_MIN) child_res -= obj->coords.y2 - lv::space_bottom(obj);
    int32_t self_h =
        lv_obj_get_self_height(obj) - lv_obj_get_content_height(obj) - obj->spec_attr->scroll.y;
    return std::max(child_res, self_h);
}

int32_t lv_obj_get_scroll_right(lv_obj_t* obj) {
    int32_t child_res = LV_COORD_MIN;
    for(lv_obj_t* c : lv::children(obj)) {
        if(c->flags & (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING)) continue;
        child_res =
            std::max(child_res, c->coords.x2 + lv_obj_get_style_margin_right(c, LV_PART_MAIN));
    }
    if(child_res != LV_COORD_MIN) child_res -= obj->coords.x2 - lv::space_right(obj);
    int32_t self_w =
        lv_obj_get_self_width(obj) - lv_obj_get_content_width(obj) - obj->spec_attr->scroll.x;
    return std::max(child_res, self_w);
}

// Animated moves start one animation per axis from the current offset, each with its own
// SCROLL_BEGIN. Immediate moves first delete running animations, and a refusal at BEGIN or SCROLL
// skips SCROLL_END.
void lv_obj_scroll_by(lv_obj_t* obj, int32_t dx, int32_t dy, lv_anim_enable_t anim_en) {
    if(dx == 0 && dy == 0) return;
    if(anim_en == LV_ANIM_ON) {
        if(dx) animate_scroll(obj, obj->spec_attr->scroll.x, obj->spec_attr->scroll.x - dx, false);
        if(dy) animate_scroll(obj, obj->spec_attr->scroll.y, obj->spec_attr->scroll.y - dy, true);
        return;
    }
    lv_anim_delete(obj, scroll_y_anim);
    lv_anim_delete(obj, scroll_x_anim);
    if(lv_obj_send_event(obj, LV_EVENT_SCROLL_BEGIN, nullptr) != LV_RESULT_OK) return;
    if(lv::scroll_by_raw(obj, dx, dy) != LV_RESULT_OK) return;
    lv_obj_send_event(obj, LV_EVENT_SCROLL_END, nullptr);
}

// Keeps the scroll position within 0 and the scrollable range: top plus
// bottom (left plus right), whatever the position was before.
void lv_obj_scroll_by_bounded(lv_obj_t* obj, int32_t dx, int32_t dy, lv_anim_enable_t anim_en) {
    if(dx == 0 && dy == 0) return;
    // Layout runs first so the extents below are measured on current coordinates.
    lv_obj_update_layout(obj);
    // Positions are negated offsets, allowed from -range to 0. Example: scroll.y 20 (current -20)
    // with top 20 and bottom 50 gives range 70; dy -100 clamps to -70, so dy becomes -50 and
    // scroll.y ends at 70.
    auto bound = [](int32_t current, int32_t delta, int32_t range) {
        int32_t pos = std::min(current + delta, 0);
        return std::max(pos, -std::max(range, 0)) - current;
    };
    int32_t x_current = -obj->spec_attr->scroll.x;
    int32_t y_current = -obj->spec_attr->scroll.y;
    dx = bound(x_current, dx, lv_obj_get_scroll_left(obj) + lv_obj_get_scroll_right(obj));
    dy = bound(y_current, dy, lv_obj_get_scroll_top(obj) + lv_obj_get_scroll_bottom(obj));
    if(dx || dy) lv_obj_scroll_by(obj, dx, dy, anim_en);
}

void lv_obj_scroll_to(lv_obj_t* obj, int32_t x, int32_t y, lv_anim_enable_t anim_en) {
    lv_obj_scroll_to_x(obj, x, anim_en);
    lv_obj_scroll_to_y(obj, y, anim_en);
}

void lv_obj_scroll_to_x(lv_obj_t* obj, int32_t x, lv_anim_enable_t anim_en) {
    // The running x animation is dropped so the delta is taken from the offset where it stopped:
    // scroll.x 10 to x 40 gives dx -30.
    lv_anim_delete(obj, scroll_x_anim);
    lv_obj_scroll_by_bounded(obj, obj->spec_attr->scroll.x - x, 0, anim_en);
}

void lv_obj_scroll_to_y(lv_obj_t* obj, int32_t y, lv_anim_enable_t anim_en) {
    lv_anim_delete(obj, scroll_y_anim);
    lv_obj_scroll_by_bounded(obj, 0, obj->spec_attr->scroll.y - y, anim_en);
}

void lv_obj_scroll_to_view(lv_obj_t* obj, lv_anim_enable_t anim_en) {
    if(deleting(obj)) return;
    lv_obj_update_layout(obj);
    lv_point_t pending{0, 0};
    scroll_area_into_view(&obj->coords, obj, anim_en, &pending);
}

void lv_obj_scroll_to_view_recursive(lv_obj_t* obj, lv_anim_enable_t anim_en) {
    if(deleting(obj)) return;
    lv_obj_update_layout(obj);
    lv_point_t pending{0, 0};
    // Every ancestor up to the root gets a turn, innermost first, always with the object's own
    // coords; pending carries the animated moves made by inner ancestors.
    for(lv_obj_t* child = obj; child && child->parent; child = child->parent) {
        scroll_area_into_view(&obj->coords, child, anim_en, &pending);
    }
}

bool lv_obj_is_scrolling(const lv_obj_t* obj) {
    return lv_anim_get(const_cast<lv_obj_t*>(obj), scroll_y_anim) != nullptr ||
           lv_anim_get(const_cast<lv_obj_t*>(obj), scroll_x_anim) != nullptr;
}

namespace {

// One scroll bar along an axis of `len` pixels starting at `start`: the
// track leaves `space_start` and `space_end` (plus the other bar's
// thickness, `other`) free; `before` and `after` are how far the content
// reaches beyond the object on either side. Returns the bar's first and last
// pixel along the axis.
std::pair<int32_t, int32_t> scrollbar_span(int32_t start,
                                           int32_t len,
                                           int32_t space_start,
                                           int32_t space_end,
                                           int32_t other,
                                           int32_t before,
                                           int32_t after) {
    // Example: start 0, len 100, no spaces, before 0, after 100 gives content 200, size 50, rem
    // 50, first 0, last 49. With before 100 and after 0 the bar sits at 50 to 99.
    int32_t end = start + len - 1;
    int32_t content = len + before + after;
    int32_t track = len - space_start - space_end - other;
    int32_t size = std::max(track * len / content, kScrollbarMinSize);
    int32_t rem = track - size;  // the part of the track the bar does not cover
    int32_t scrollable = content - len;
    // When nothing can scroll, the bar fills the track.
    if(scrollable <= 0) return {start + space_start, end - space_end - other - 1};
    int32_t first = start + space_start + rem - rem * after / scrollable;
    int32_t last = first + size - 1;
    // Pushing a bar back inside the track keeps it at least kScrollbarMinSize long.
    if(first < start + space_start) {
        first = start + space_start;
        if(first + kScrollbarMinSize > last) last = first + kScrollbarMinSize;
    }
    if(last > end - other - space_end) {
        last = end - other - space_end;
        if(last - kScrollbarMinSize < first) first = last - kScrollbarMinSize;
    }
    return {first, last};
}

}  // namespace

// Without an input device scrolling the object, the Active mode shows no
// bars; On shows both whatever the content, Auto those that can scroll.
void lv_obj_get_scrollbar_area(lv_obj_t* obj, lv_area_t* hor, lv_area_t* ver) {
    *hor = {0, 0, -1, -1};
    *ver = {0, 0, -1, -1};
    // Each early return leaves both areas empty.
    if(!lv_obj_has_flag(obj, LV_OBJ_FLAG_SCROLLABLE)) return;
    auto mode = static_cast<lv_scrollbar_mode_t>(obj->spec_attr->scrollbar_mode);
    if(mode == LV_SCROLLBAR_MODE_OFF || mode == LV_SCROLLBAR_MODE_ACTIVE) return;
    // Invisible bars have no area.
    if(lv_obj_get_style_bg_opa(obj, LV_PART_SCROLLBAR) < LV_OPA_MIN &&
       lv_obj_get_style_border_opa(obj, LV_PART_SCROLLBAR) < LV_OPA_MIN) {
        return;
    }
    int32_t st = lv_obj_get_scroll_top(obj);
    int32_t sb = lv_obj_get_scroll_bottom(obj);
    int32_t sl = lv_obj_get_scroll_left(obj);
    int32_t sr = lv_obj_get_scroll_right(obj);
    uint8_t dir = obj->spec_attr->scroll_dir;
    bool on = mode == LV_SCROLLBAR_MODE_ON;
    // A bar along an axis needs that scroll direction, and either the On mode or content reaching
    // beyond either edge.
    bool ver_draw = (dir & LV_DIR_VER) && (on || st > 0 || sb > 0);
    bool hor_draw = (dir & LV_DIR_HOR) && (on || sl > 0 || sr > 0);
    if(!ver_draw && !hor_draw) return;
    int32_t top_space = lv_obj_get_style_pad_top(obj, LV_PART_SCROLLBAR);
    int32_t bottom_space = lv_obj_get_style_pad_bottom(obj, LV_PART_SCROLLBAR);
    int32_t left_space = lv_obj_get_style_pad_left(obj, LV_PART_SCROLLBAR);
    int32_t right_space = lv_obj_get_style_pad_right(obj, LV_PART_SCROLLBAR);
    int32_t thickness = lv_obj_get_style_width(obj, LV_PART_SCROLLBAR);
    int32_t obj_w = lv_obj_get_width(obj);
    int32_t obj_h = lv_obj_get_height(obj);
    // Each track leaves room at its end for the other bar's thickness, so two bars never overlap
    // in the corner.
    int32_t ver_space = ver_draw ? thickness : 0;
    int32_t hor_space = hor_draw ? thickness : 0;
    // The check keeps the content length in scrollbar_span from being zero, which it divides by.
    if(ver_draw && obj_h + st + sb != 0) {
        ver->x2 = obj->coords.x2 - right_space;
        ver->x1 = ver->x2 - thickness + 1;
        auto [y1, y2] =
            scrollbar_span(obj->coords.y1, obj_h, top_space, bottom_space, hor_space, st, sb);
        ver->y1 = y1;
        ver->y2 = y2;
    }
    if(hor_draw && obj_w + sl + sr != 0) {
        hor->y2 = obj->coords.y2 - bottom_space;
        hor->y1 = hor->y2 - thickness + 1;
        auto [x1, x2] =
            scrollbar_span(obj->coords.x1, obj_w, left_space, right_space, ver_space, sl, sr);
        hor->x1 = x1;
        hor->x2 = x2;
    }
}
