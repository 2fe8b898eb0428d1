#include <algorithm>

#include "lv_internal.h"

namespace {

constexpr int32_t kScrollbarMinSize = 8;

void scroll_x_anim(void* obj, int32_t v) {
    auto* o = static_cast<lv_obj_t*>(obj);
    lv::scroll_by_raw(o, o->spec_attr->scroll.x - v, 0);
}

void scroll_y_anim(void* obj, int32_t v) {
    auto* o = static_cast<lv_obj_t*>(obj);
    lv::scroll_by_raw(o, 0, o->spec_attr->scroll.y - v);
}

void scroll_end(lv_anim_t* a) {
    lv_obj_send_event(static_cast<lv_obj_t*>(a->var), LV_EVENT_SCROLL_END, nullptr);
}

bool deleting(const lv_obj_t* obj) {
    for(; obj; obj = obj->parent) {
        if(obj->is_deleting) return true;
    }
    return false;
}

// Starts a scroll animation towards `target` (a scroll position), unless the
// SCROLL_BEGIN handler shortens it to nothing: then it jumps at once.
void animate_scroll(lv_obj_t* obj, int32_t from, int32_t target, bool vertical) {
    lv_display_t* disp = lv_obj_get_display(obj);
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
    lv_anim_set_completed_cb(&a, scroll_end);
    if(lv_obj_send_event(obj, LV_EVENT_SCROLL_BEGIN, &a) != LV_RESULT_OK) return;
    if(a.duration == 0) {
        lv_anim_delete(obj, a.exec_cb);
        a.exec_cb(obj, target);
        lv_obj_send_event(obj, LV_EVENT_SCROLL_END, nullptr);
        return;
    }
    lv_anim_start(&a);
}

void scroll_area_into_view(const lv_area_t* area, lv_obj_t* child, lv_anim_enable_t anim) {
    lv_obj_t* parent = child->parent;
    if(parent == nullptr || !lv_obj_has_flag(parent, LV_OBJ_FLAG_SCROLLABLE)) return;
    int32_t y_scroll = 0;
    int32_t ptop = lv::pad_top(parent);
    int32_t pbottom = lv::pad_bottom(parent);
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
    int32_t pleft = lv::pad_left(parent);
    int32_t pright = lv::pad_right(parent);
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
    uint8_t dir = parent->spec_attr->scroll_dir;
    if(!(dir & LV_DIR_VER)) y_scroll = 0;
    if(!(dir & LV_DIR_HOR)) x_scroll = 0;
    lv_obj_scroll_by(parent, x_scroll, y_scroll, anim);
}

}  // namespace

void lv::scroll_by_raw(lv_obj_t* obj, int32_t dx, int32_t dy) {
    if(dx == 0 && dy == 0) return;
    obj->spec_attr->scroll.x -= dx;
    obj->spec_attr->scroll.y -= dy;
    for(lv_obj_t* c : lv::children(obj)) {
        if(!(c->flags & LV_OBJ_FLAG_FLOATING)) lv::move_subtree(c, dx, dy);
    }
    lv_obj_invalidate(obj);
    lv_obj_send_event(obj, LV_EVENT_SCROLL, nullptr);
}

void lv_obj_set_scrollbar_mode(lv_obj_t* obj, lv_scrollbar_mode_t mode) {
    obj->spec_attr->scrollbar_mode = static_cast<uint8_t>(mode);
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

int32_t lv_obj_get_scroll_top(lv_obj_t* obj) {
    return obj->spec_attr->scroll.y;
}

int32_t lv_obj_get_scroll_left(lv_obj_t* obj) {
    return obj->spec_attr->scroll.x;
}

int32_t lv_obj_get_scroll_bottom(lv_obj_t* obj) {
    int32_t child_res = LV_COORD_MIN;
    for(lv_obj_t* c : lv::children(obj)) {
        if(c->flags & (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING)) continue;
        child_res =
            std::max(child_res, c->coords.y2 + lv_obj_get_style_margin_bottom(c, LV_PART_MAIN));
    }
    if(child_res != LV_COORD_MIN) child_res -= obj->coords.y2 - lv::pad_bottom(obj);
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
    if(child_res != LV_COORD_MIN) child_res -= obj->coords.x2 - lv::pad_right(obj);
    int32_t self_w =
        lv_obj_get_self_width(obj) - lv_obj_get_content_width(obj) - obj->spec_attr->scroll.x;
    return std::max(child_res, self_w);
}

void lv_obj_scroll_by(lv_obj_t* obj, int32_t dx, int32_t dy, lv_anim_enable_t anim_en) {
    if(dx == 0 && dy == 0) return;
    if(anim_en == LV_ANIM_ON) {
        if(dy) animate_scroll(obj, obj->spec_attr->scroll.y, obj->spec_attr->scroll.y - dy, true);
        if(dx) animate_scroll(obj, obj->spec_attr->scroll.x, obj->spec_attr->scroll.x - dx, false);
        return;
    }
    lv_anim_delete(obj, scroll_y_anim);
    lv_anim_delete(obj, scroll_x_anim);
    lv::scroll_by_raw(obj, dx, dy);
}

void lv_obj_scroll_by_bounded(lv_obj_t* obj, int32_t dx, int32_t dy, lv_anim_enable_t anim_en) {
    lv_obj_update_layout(obj);
    if(dy < 0) dy = std::max(dy, -std::max(lv_obj_get_scroll_bottom(obj), 0));
    if(dy > 0) dy = std::min(dy, std::max(lv_obj_get_scroll_top(obj), 0));
    if(dx < 0) dx = std::max(dx, -std::max(lv_obj_get_scroll_right(obj), 0));
    if(dx > 0) dx = std::min(dx, std::max(lv_obj_get_scroll_left(obj), 0));
    lv_obj_scroll_by(obj, dx, dy, anim_en);
}

void lv_obj_scroll_to(lv_obj_t* obj, int32_t x, int32_t y, lv_anim_enable_t anim_en) {
    lv_obj_scroll_to_x(obj, x, anim_en);
    lv_obj_scroll_to_y(obj, y, anim_en);
}

void lv_obj_scroll_to_x(lv_obj_t* obj, int32_t x, lv_anim_enable_t anim_en) {
    lv_obj_scroll_by(obj, obj->spec_attr->scroll.x - x, 0, anim_en);
}

void lv_obj_scroll_to_y(lv_obj_t* obj, int32_t y, lv_anim_enable_t anim_en) {
    lv_obj_scroll_by(obj, 0, obj->spec_attr->scroll.y - y, anim_en);
}

void lv_obj_scroll_to_view(lv_obj_t* obj, lv_anim_enable_t anim_en) {
    if(deleting(obj)) return;
    lv_obj_update_layout(obj);
    scroll_area_into_view(&obj->coords, obj, anim_en);
}

void lv_obj_scroll_to_view_recursive(lv_obj_t* obj, lv_anim_enable_t anim_en) {
    if(deleting(obj)) return;
    lv_obj_update_layout(obj);
    for(lv_obj_t* child = obj; child && child->parent; child = child->parent) {
        scroll_area_into_view(&obj->coords, child, anim_en);
    }
}

bool lv_obj_is_scrolling(const lv_obj_t* obj) {
    return lv_anim_get(const_cast<lv_obj_t*>(obj), scroll_y_anim) != nullptr ||
           lv_anim_get(const_cast<lv_obj_t*>(obj), scroll_x_anim) != nullptr;
}

void lv_obj_get_scrollbar_area(lv_obj_t* obj, lv_area_t* hor, lv_area_t* ver) {
    *hor = {0, 0, -1, -1};
    *ver = {0, 0, -1, -1};
    if(!lv_obj_has_flag(obj, LV_OBJ_FLAG_SCROLLABLE)) return;
    auto mode = static_cast<lv_scrollbar_mode_t>(obj->spec_attr->scrollbar_mode);
    if(mode == LV_SCROLLBAR_MODE_OFF) return;
    int32_t st = lv_obj_get_scroll_top(obj);
    int32_t sb = lv_obj_get_scroll_bottom(obj);
    bool show =
        (obj->spec_attr->scroll_dir & LV_DIR_VER) &&
        (mode == LV_SCROLLBAR_MODE_ON || (mode == LV_SCROLLBAR_MODE_AUTO && (st > 0 || sb > 0)) ||
         (mode == LV_SCROLLBAR_MODE_ACTIVE && lv_obj_is_scrolling(obj)));
    if(!show) return;
    int32_t thickness = lv_obj_get_style_width(obj, LV_PART_SCROLLBAR);
    if(thickness <= 0) return;
    int32_t end_space = lv_obj_get_style_pad_top(obj, LV_PART_SCROLLBAR);
    int32_t side_space = lv_obj_get_style_pad_right(obj, LV_PART_SCROLLBAR);
    int32_t obj_h = lv_obj_get_height(obj);
    int32_t content_h = obj_h + std::max(st, 0) + std::max(sb, 0);
    int32_t track = obj_h - end_space * 2;
    int32_t sb_h = content_h > 0 ? track * obj_h / content_h : track;
    sb_h = std::max(sb_h, kScrollbarMinSize);
    int32_t rem = track - sb_h;
    int32_t scroll_h = content_h - obj_h;
    ver->x2 = obj->coords.x2 - side_space;
    ver->x1 = ver->x2 - thickness + 1;
    if(scroll_h <= 0) {
        ver->y1 = obj->coords.y1 + end_space;
        ver->y2 = obj->coords.y2 - end_space;
        return;
    }
    int32_t sb_y = rem - rem * std::max(sb, 0) / scroll_h;
    ver->y1 = obj->coords.y1 + end_space + LV_CLAMP(0, sb_y, rem);
    ver->y2 = ver->y1 + sb_h - 1;
}
