/*
 * Turns style properties into absolute coordinates. It resolves widths and heights (fixed,
 * percentage of the parent's content, or content-sized), then alignment, offsets and translation
 * into each object's coords, and asks the display to redraw what changed. Style and flex setters
 * request a relayout by setting layout_dirty on the tree's root. lv::layout_pass then walks that
 * tree depth first, sizing and placing each child before its parent and running flex once a
 * parent's size is known, and repeats while anything still moves. Because children keep absolute
 * coordinates, every move or scroll shifts the whole subtree.
 */
#include <algorithm>

#include "lv_internal.h"

namespace {

// Every geometry query reads the main part in the current state, so part-specific sizes never
// affect layout.
int32_t num(const lv_obj_t* o, lv_style_prop_t p) {
    return lv::style_num(o, LV_PART_MAIN, p);
}

// A percentage is of the base given, truncated: 50% of 301 is 150, 33% of 100 is 33. Plain pixel
// values pass through unchanged.
int32_t resolve_pct(int32_t v, int32_t base) {
    return LV_COORD_IS_PCT(v) ? base * LV_COORD_GET_PCT(v) / 100 : v;
}

// Only children that pass this test are placed by a parent's layout; the others are placed by
// refresh_pos from their own x, y and alignment.
bool is_layout_item(const lv_obj_t* child) {
    return !(child->flags &
             (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING));
}

// The point starts at {0, 0} and class handlers of GET_SELF_SIZE enlarge it, so an object whose
// class does not answer has no self size.
lv_point_t self_size(lv_obj_t* obj) {
    lv_point_t p{0, 0};
    lv_obj_send_event(obj, LV_EVENT_GET_SELF_SIZE, &p);
    return p;
}

// Content size along one axis: the children's far edges and the object's
// own content (text, picture), plus paddings. Children aligned to the far
// side cannot define it, and percentage sizes would be circular.
int32_t content_size(lv_obj_t* obj, bool horizontal) {
    int32_t pad_start = horizontal ? lv::space_left(obj) : lv::space_top(obj);
    int32_t pad_end = horizontal ? lv::space_right(obj) : lv::space_bottom(obj);
    int32_t origin = horizontal ? obj->coords.x1 : obj->coords.y1;
    int32_t scroll = horizontal ? obj->spec_attr->scroll.x : obj->spec_attr->scroll.y;
    lv_point_t self = self_size(obj);
    int32_t self_px = horizontal ? self.x : self.y;
    // LV_COORD_MIN marks that no child was counted, so an object with no counted children sizes to
    // its self content plus paddings.
    int32_t child_res = LV_COORD_MIN;
    bool has_layout = num(obj, LV_STYLE_LAYOUT) != LV_LAYOUT_NONE;
    for(lv_obj_t* child : lv::children(obj)) {
        // Hidden and floating children are skipped entirely; children with IGNORE_LAYOUT are still
        // counted, by their alignment below.
        if(child->flags & (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING)) continue;
        int32_t far = horizontal ? child->coords.x2 : child->coords.y2;
        int32_t margin = num(child, horizontal ? LV_STYLE_MARGIN_RIGHT : LV_STYLE_MARGIN_BOTTOM);
        int32_t tr = num(child, horizontal ? LV_STYLE_TRANSLATE_X : LV_STYLE_TRANSLATE_Y);
        if(has_layout && is_layout_item(child)) {
            // The child's far edge is measured from the object's origin, with its translation
            // removed, its margin added and the scroll added back, so scrolling and translate do
            // not resize the parent. The +1 turns a last-pixel index into a length. Example:
            // origin 100, x2 149, margin 5, no scroll, no translate gives 55.
            child_res = std::max(child_res, far - tr + margin - origin + scroll + 1);
            continue;
        }
        lv_align_t align = static_cast<lv_align_t>(num(child, LV_STYLE_ALIGN));
        bool near_side = horizontal ? (align == LV_ALIGN_DEFAULT || align == LV_ALIGN_TOP_LEFT ||
                                       align == LV_ALIGN_LEFT_MID || align == LV_ALIGN_BOTTOM_LEFT)
                                    : (align == LV_ALIGN_DEFAULT || align == LV_ALIGN_TOP_LEFT ||
                                       align == LV_ALIGN_TOP_MID || align == LV_ALIGN_TOP_RIGHT);
        bool far_side = horizontal
                            ? (align == LV_ALIGN_TOP_RIGHT || align == LV_ALIGN_RIGHT_MID ||
                               align == LV_ALIGN_BOTTOM_RIGHT)
                            : (align == LV_ALIGN_BOTTOM_LEFT || align == LV_ALIGN_BOTTOM_MID ||
                               align == LV_ALIGN_BOTTOM_RIGHT);
        if(near_side) {
            child_res = std::max(child_res, far - tr + margin - origin + scroll + 1);
        } else if(!far_side && num(child, horizontal ? LV_STYLE_X : LV_STYLE_Y) == 0) {
            int32_t size =
                horizontal ? lv_area_get_width(&child->coords) : lv_area_get_height(&child->coords);
            child_res = std::max(child_res, size + pad_start);
        }
    }
    // The result is the larger of self content plus both paddings and the children's reach plus
    // end padding. Example: self 30, pads 10 and 10 give 50; a child reach of 55 gives 65. The
    // result is never negative.
    int32_t res = self_px + pad_start + pad_end;
    if(child_res != LV_COORD_MIN) res = std::max(res, child_res + pad_end);
    return std::max(res, 0);
}

// The parent must not be null: percentages, min and max all resolve against the parent's content
// size. Max is applied before min, so min wins when they conflict: size 90, min 100, max 80 gives
// 80, then 100.
int32_t resolve_size(lv_obj_t* obj, bool horizontal) {
    lv_obj_t* parent = obj->parent;
    int32_t parent_content =
        horizontal ? lv_obj_get_content_width(parent) : lv_obj_get_content_height(parent);
    int32_t v = num(obj, horizontal ? LV_STYLE_WIDTH : LV_STYLE_HEIGHT);
    int32_t size =
        v == LV_SIZE_CONTENT ? content_size(obj, horizontal) : resolve_pct(v, parent_content);
    int32_t min_v = resolve_pct(num(obj, horizontal ? LV_STYLE_MIN_WIDTH : LV_STYLE_MIN_HEIGHT),
                                parent_content);
    int32_t max_v = resolve_pct(num(obj, horizontal ? LV_STYLE_MAX_WIDTH : LV_STYLE_MAX_HEIGHT),
                                parent_content);
    if(size > max_v) size = max_v;
    if(size < min_v) size = min_v;
    return std::max(size, 0);
}

// Places the object by its x, y, alignment and translation, unless its
// parent's layout places it. True if it moved.
bool refresh_pos(lv_obj_t* obj) {
    lv_obj_t* parent = obj->parent;
    // Objects without a parent, and children the parent's layout places, are left where they are.
    if(parent == nullptr || lv_obj_is_layout_positioned(obj)) return false;
    int32_t pw = lv_obj_get_content_width(parent);
    int32_t ph = lv_obj_get_content_height(parent);
    int32_t w = lv_area_get_width(&obj->coords);
    int32_t h = lv_area_get_height(&obj->coords);
    int32_t x = resolve_pct(num(obj, LV_STYLE_X), pw);
    int32_t y = resolve_pct(num(obj, LV_STYLE_Y), ph);
    // The offsets are in the parent's content box: CENTER with pw 200 and w 50 adds 75. Any
    // alignment not listed, TOP_LEFT included, adds nothing.
    switch(static_cast<lv_align_t>(num(obj, LV_STYLE_ALIGN))) {
    case LV_ALIGN_TOP_MID:
        x += pw / 2 - w / 2;
        break;
    case LV_ALIGN_TOP_RIGHT:
        x += pw - w;
        break;
    case LV_ALIGN_LEFT_MID:
        y += ph / 2 - h / 2;
        break;
    case LV_ALIGN_BOTTOM_LEFT:
        y += ph - h;
        break;
    case LV_ALIGN_BOTTOM_MID:
        x += pw / 2 - w / 2;
        y += ph - h;
        break;
    case LV_ALIGN_BOTTOM_RIGHT:
        x += pw - w;
        y += ph - h;
        break;
    case LV_ALIGN_RIGHT_MID:
        x += pw - w;
        y += ph / 2 - h / 2;
        break;
    case LV_ALIGN_CENTER:
        x += pw / 2 - w / 2;
        y += ph / 2 - h / 2;
        break;
    default:
        break;
    }
    x += parent->coords.x1 + lv::space_left(parent) + num(obj, LV_STYLE_TRANSLATE_X);
    y += parent->coords.y1 + lv::space_top(parent) + num(obj, LV_STYLE_TRANSLATE_Y);
    // Floating children ignore the parent's scroll, just as lv::scroll_by_raw does not move them,
    // so they stay put while the content scrolls.
    if(!(obj->flags & LV_OBJ_FLAG_FLOATING)) {
        x -= parent->spec_attr->scroll.x;
        y -= parent->spec_attr->scroll.y;
    }
    int32_t dx = x - obj->coords.x1;
    int32_t dy = y - obj->coords.y1;
    // Returning false when already in place lets layout_pass see that nothing changed and stop
    // repeating.
    if(dx == 0 && dy == 0) return false;
    lv::move_subtree(obj, dx, dy);
    lv_obj_send_event(parent, LV_EVENT_CHILD_CHANGED, obj);
    return true;
}

// Children are done first, so their sizes and positions exist before this object's content size
// reads them. Flex runs last, once this object's own size is settled. The root is neither sized
// nor placed here.
void layout_obj(lv_obj_t* obj, bool* changed) {
    for(lv_obj_t* child : lv::children(obj))
        layout_obj(child, changed);
    if(obj->parent) {
        if(lv::refresh_size(obj)) *changed = true;
        if(refresh_pos(obj)) *changed = true;
    }
    // Flex is the only layout applied; it needs at least one child.
    if(!lv::children(obj).empty() && num(obj, LV_STYLE_LAYOUT) == LV_LAYOUT_FLEX)
        lv::apply_flex(obj, changed);
}

}  // namespace

// The room between an object's edges and its content: padding and border.
int32_t lv::space_left(const lv_obj_t* o) {
    return num(o, LV_STYLE_PAD_LEFT) + num(o, LV_STYLE_BORDER_WIDTH);
}
int32_t lv::space_right(const lv_obj_t* o) {
    return num(o, LV_STYLE_PAD_RIGHT) + num(o, LV_STYLE_BORDER_WIDTH);
}
int32_t lv::space_top(const lv_obj_t* o) {
    return num(o, LV_STYLE_PAD_TOP) + num(o, LV_STYLE_BORDER_WIDTH);
}
int32_t lv::space_bottom(const lv_obj_t* o) {
    return num(o, LV_STYLE_PAD_BOTTOM) + num(o, LV_STYLE_BORDER_WIDTH);
}

// A size that a layout set (w_layout or h_layout) is kept as it is. Otherwise the size is taken
// from the style. Only x2 and y2 change, so the object grows right and down from x1, y1, and
// refresh_pos moves it afterwards. Invalidating before and after redraws both the old and the new
// area. SIZE_CHANGED carries the old area.
bool lv::refresh_size(lv_obj_t* obj) {
    lv_area_t old = obj->coords;
    int32_t w = obj->w_layout ? lv_area_get_width(&old) : resolve_size(obj, true);
    int32_t h = obj->h_layout ? lv_area_get_height(&old) : resolve_size(obj, false);
    if(w == lv_area_get_width(&old) && h == lv_area_get_height(&old)) return false;
    lv_obj_invalidate(obj);
    obj->coords.x2 = obj->coords.x1 + w - 1;
    obj->coords.y2 = obj->coords.y1 + h - 1;
    lv_obj_invalidate(obj);
    lv_obj_send_event(obj, LV_EVENT_SIZE_CHANGED, &old);
    lv_obj_send_event(obj->parent, LV_EVENT_CHILD_CHANGED, obj);
    return true;
}

// Children hold absolute coordinates, so the whole subtree moves together. An explicit stack
// avoids recursion on deep trees. Invalidating before and after redraws both the old place and the
// new one.
void lv::move_subtree(lv_obj_t* obj, int32_t dx, int32_t dy) {
    lv_obj_invalidate(obj);
    std::vector<lv_obj_t*> stack{obj};
    while(!stack.empty()) {
        lv_obj_t* o = stack.back();
        stack.pop_back();
        lv_area_move(&o->coords, dx, dy);
        for(lv_obj_t* c : lv::children(o))
            stack.push_back(c);
    }
    lv_obj_invalidate(obj);
}

// The flag sits on the tree's root, so one layout_pass of the whole screen serves every change
// within it; the object's display is woken as well.
void lv::mark_layout_dirty(lv_obj_t* obj) {
    lv::root_of(obj)->spec_attr->layout_dirty = true;
    lv::wake_display(lv_obj_get_display(obj));
}

// A clean root returns at once.
void lv::layout_pass(lv_obj_t* root) {
    if(!root->spec_attr->layout_dirty) return;
    root->spec_attr->layout_dirty = false;
    // Sizes flow down (percentages) and up (content sizes): repeat until
    // nothing moves. Trees settle in two or three passes.
    for(int pass = 0; pass < 8; pass++) {
        // At most 8 passes run; a tree still changing after them is left as it is.
        bool changed = false;
        layout_obj(root, &changed);
        if(!changed) break;
    }
    // Clearing again drops any dirty marks that event handlers set during the passes.
    root->spec_attr->layout_dirty = false;
}

void lv_obj_mark_layout_as_dirty(lv_obj_t* obj) {
    lv::mark_layout_dirty(obj);
}

// Does nothing unless something under the root was marked dirty.
void lv_obj_update_layout(const lv_obj_t* obj) {
    lv::layout_pass(lv::root_of(obj));
}

// Always returns true; the size changes only on the next layout pass.
bool lv_obj_refresh_self_size(lv_obj_t* obj) {
    lv::mark_layout_dirty(obj);
    return true;
}

// True when the parent has any layout other than NONE and the child is not hidden, floating or
// ignoring layout.
bool lv_obj_is_layout_positioned(const lv_obj_t* obj) {
    return obj->parent && is_layout_item(obj) &&
           num(obj->parent, LV_STYLE_LAYOUT) != LV_LAYOUT_NONE;
}

void lv_obj_set_pos(lv_obj_t* obj, int32_t x, int32_t y) {
    lv_obj_set_x(obj, x);
    lv_obj_set_y(obj, y);
}

void lv_obj_set_x(lv_obj_t* obj, int32_t x) {
    // Stored as the main part's default-state style (selector 0), and resolved by refresh_pos, so
    // percentages are allowed.
    lv_obj_set_style_x(obj, x, 0);
}

void lv_obj_set_y(lv_obj_t* obj, int32_t y) {
    lv_obj_set_style_y(obj, y, 0);
}

void lv_obj_set_size(lv_obj_t* obj, int32_t w, int32_t h) {
    lv_obj_set_width(obj, w);
    lv_obj_set_height(obj, h);
}

void lv_obj_set_width(lv_obj_t* obj, int32_t w) {
    // Clearing w_layout makes refresh_size take the width from this style instead of keeping the
    // one a layout set.
    obj->w_layout = 0;
    lv_obj_set_style_width(obj, w, 0);
}

void lv_obj_set_height(lv_obj_t* obj, int32_t h) {
    obj->h_layout = 0;
    lv_obj_set_style_height(obj, h, 0);
}

void lv_obj_set_align(lv_obj_t* obj, lv_align_t align) {
    lv_obj_set_style_align(obj, align, 0);
}

void lv_obj_align(lv_obj_t* obj, lv_align_t align, int32_t x_ofs, int32_t y_ofs) {
    lv_obj_set_style_align(obj, align, 0);
    // The offsets are added to the aligned position by refresh_pos, not replacing it.
    lv_obj_set_pos(obj, x_ofs, y_ofs);
}

void lv_obj_center(lv_obj_t* obj) {
    lv_obj_align(obj, LV_ALIGN_CENTER, 0, 0);
}

void lv_obj_set_layout(lv_obj_t* obj, uint32_t layout) {
    // Values above 65535 are truncated by the cast.
    lv_obj_set_style_layout(obj, static_cast<uint16_t>(layout), 0);
}

// Relative to the parent's content area, as if it were not scrolled.
int32_t lv_obj_get_x(const lv_obj_t* obj) {
    // Undoes refresh_pos: with parent x1 0, left space 10 and scroll 30, a child at x1 -20 reports
    // 0, its style X.
    const lv_obj_t* parent = obj->parent;
    if(parent == nullptr) return obj->coords.x1;
    return obj->coords.x1 - parent->coords.x1 - lv::space_left(parent) +
           parent->spec_attr->scroll.x;
}

int32_t lv_obj_get_y(const lv_obj_t* obj) {
    const lv_obj_t* parent = obj->parent;
    if(parent == nullptr) return obj->coords.y1;
    return obj->coords.y1 - parent->coords.y1 - lv::space_top(parent) + parent->spec_attr->scroll.y;
}

int32_t lv_obj_get_width(const lv_obj_t* obj) {
    return lv_area_get_width(&obj->coords);
}

int32_t lv_obj_get_height(const lv_obj_t* obj) {
    return lv_area_get_height(&obj->coords);
}

// Not clamped, so paddings and borders wider than the object make it negative.
int32_t lv_obj_get_content_width(const lv_obj_t* obj) {
    return lv_obj_get_width(obj) - lv::space_left(obj) - lv::space_right(obj);
}

int32_t lv_obj_get_content_height(const lv_obj_t* obj) {
    return lv_obj_get_height(obj) - lv::space_top(obj) - lv::space_bottom(obj);
}

void lv_obj_get_content_coords(const lv_obj_t* obj, lv_area_t* area) {
    *area = obj->coords;
    area->x1 += lv::space_left(obj);
    area->x2 -= lv::space_right(obj);
    area->y1 += lv::space_top(obj);
    area->y2 -= lv::space_bottom(obj);
}

void lv_obj_get_coords(const lv_obj_t* obj, lv_area_t* coords) {
    *coords = obj->coords;
}

int32_t lv_obj_get_self_width(const lv_obj_t* obj) {
    // The cast is needed because sending an event takes a mutable object.
    return self_size(const_cast<lv_obj_t*>(obj)).x;
}

int32_t lv_obj_get_self_height(const lv_obj_t* obj) {
    return self_size(const_cast<lv_obj_t*>(obj)).y;
}

bool lv_obj_is_visible(const lv_obj_t* obj) {
    if(lv::is_effectively_hidden(obj)) return false;
    lv_area_t a = obj->coords;
    // Every ancestor clips here, whatever its OVERFLOW_VISIBLE flag; an area that misses any
    // ancestor is not visible.
    for(const lv_obj_t* p = obj->parent; p; p = p->parent) {
        if(!lv_area_intersect(&a, &a, &p->coords)) return false;
    }
    return true;
}

void lv_obj_invalidate_area(const lv_obj_t* obj, const lv_area_t* area) {
    lv::obj_invalidate_area(obj, area);
}

void lv_obj_invalidate(const lv_obj_t* obj) {
    lv_area_t area = obj->coords;
    // The area grows by the extra draw size on every side, so shadows and outlines beyond coords
    // are redrawn too.
    int32_t ext = lv::ext_draw_size(obj);
    lv_area_increase(&area, ext, ext);
    lv::obj_invalidate_area(obj, &area);
}

void lv::obj_invalidate_area(const lv_obj_t* obj, const lv_area_t* area) {
    if(obj == nullptr || lv::is_effectively_hidden(obj)) return;
    lv_area_t a = *area;
    for(const lv_obj_t* p = obj; p; p = p->parent) {
        // The object does not clip its own area. Each ancestor clips unless it lets overflow show,
        // but the root always clips; once the area is empty nothing is sent.
        bool clips =
            p == obj ? false : !(p->flags & LV_OBJ_FLAG_OVERFLOW_VISIBLE) || p->parent == nullptr;
        if(clips && !lv_area_intersect(&a, &a, &p->coords)) return;
    }
    // The display is found on the root, so objects on a tree without a display invalidate nothing.
    lv_display_t* disp = lv::root_of(obj)->spec_attr->disp;
    if(disp) lv_inv_area(disp, &a);
}

void lv_obj_set_flex_flow(lv_obj_t* obj, lv_flex_flow_t flow) {
    lv_obj_set_style_flex_flow(obj, flow, 0);
    // Setting a flex property also turns flex on, as does lv_obj_set_flex_align.
    lv_obj_set_style_layout(obj, LV_LAYOUT_FLEX, 0);
}

void lv_obj_set_flex_align(lv_obj_t* obj,
                           lv_flex_align_t main_place,
                           lv_flex_align_t cross_place,
                           lv_flex_align_t track_cross_place) {
    lv_obj_set_style_flex_main_place(obj, main_place, 0);
    lv_obj_set_style_flex_cross_place(obj, cross_place, 0);
    lv_obj_set_style_flex_track_place(obj, track_cross_place, 0);
    lv_obj_set_style_layout(obj, LV_LAYOUT_FLEX, 0);
}

void lv_obj_set_flex_grow(lv_obj_t* obj, uint8_t grow) {
    lv_obj_set_style_flex_grow(obj, grow, 0);
    // The grow value is used by the parent's flex pass, so it is the parent's tree that is marked
    // dirty.
    if(obj->parent) lv::mark_layout_dirty(obj->parent);
}
