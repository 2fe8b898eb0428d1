// Flex layout: children in tracks along the main axis, wrapped into more
// tracks when the flow wraps, growing into free space by their grow factor.

#include <algorithm>

#include "lv_internal.h"

namespace {

// Settings read once per layout pass. `row` is set when the flow lacks the column bit, so the main
// axis is horizontal. `rev` reverses the child order before any track is built.
struct Flex {
    bool row;
    bool wrap;
    bool rev;
    lv_flex_align_t main_place;
    lv_flex_align_t cross_place;
    lv_flex_align_t track_place;
};

int32_t num(const lv_obj_t* o, lv_style_prop_t p) {
    return lv::style_num(o, LV_PART_MAIN, p);
}

// Children that are hidden, ignore layout or float are skipped: they take no space and are not
// moved.
bool is_item(const lv_obj_t* child) {
    return !(child->flags &
             (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING));
}

// Margins are stored per axis instead of per side, so the track and placement code below serves
// rows and columns alike.
struct Item {
    lv_obj_t* obj;
    int32_t grow;
    int32_t margin_main_start;
    int32_t margin_main_end;
    int32_t margin_cross_start;
    int32_t margin_cross_end;
    int32_t main_size;   // without margins; for growing items set by the track
    int32_t cross_size;  // without margins
};

// A track covers the items [first, end) of the item list, in the order they are placed.
struct Track {
    size_t first;
    size_t end;
    int32_t main_total;  // fixed sizes, margins and gaps
    int32_t cross_size;
    int32_t grow_sum;
};

// Cases:
//   one item and a space-* place: centred like LVGL
//   start: no offset; end: all free space before; centre: half before
//   evenly: equal gaps before, between and after; around: half gaps at ends;
//   between: gaps only between
void place_content(lv_flex_align_t place,
                   int32_t max_size,
                   int32_t content_size,
                   int32_t item_cnt,
                   int32_t* start_pos,
                   int32_t* gap) {
    // With one item, space-between would divide by item_cnt - 1 = 0, and the other space-* cases
    // would push the item off the middle; all three are placed as centre instead.
    if(item_cnt <= 1 &&
       (place == LV_FLEX_ALIGN_SPACE_AROUND || place == LV_FLEX_ALIGN_SPACE_BETWEEN ||
        place == LV_FLEX_ALIGN_SPACE_EVENLY)) {
        place = LV_FLEX_ALIGN_CENTER;
    }
    // `free` is negative when the content overflows, so centre and end then move the start
    // backwards. Example: max 100, content 70, 3 items, evenly: gap += 30 / 4 = 7 and start += 7;
    // around: gap += 10 and start += 5.
    int32_t free = max_size - content_size;
    switch(place) {
    case LV_FLEX_ALIGN_CENTER:
        *start_pos += free / 2;
        break;
    case LV_FLEX_ALIGN_END:
        *start_pos += free;
        break;
    case LV_FLEX_ALIGN_SPACE_EVENLY:
        *gap += free / (item_cnt + 1);
        *start_pos += free / (item_cnt + 1);
        break;
    case LV_FLEX_ALIGN_SPACE_AROUND:
        *gap += free / item_cnt;
        *start_pos += free / item_cnt / 2;
        break;
    case LV_FLEX_ALIGN_SPACE_BETWEEN:
        *gap += free / (item_cnt - 1);
        break;
    default:
        break;
    }
}

// The layout flag is set even when the size does not change, which marks that axis as owned by the
// layout. x1 or y1 stays fixed; the area is invalidated before and after, so both the old and the
// new extent are redrawn.
void set_main_size(lv_obj_t* obj, bool row, int32_t size, bool* changed) {
    lv_area_t old = obj->coords;
    if(row) {
        obj->w_layout = 1;
        if(lv_area_get_width(&old) == size) return;
        lv_obj_invalidate(obj);
        obj->coords.x2 = obj->coords.x1 + size - 1;
    } else {
        obj->h_layout = 1;
        if(lv_area_get_height(&old) == size) return;
        lv_obj_invalidate(obj);
        obj->coords.y2 = obj->coords.y1 + size - 1;
    }
    lv_obj_invalidate(obj);
    lv_obj_send_event(obj, LV_EVENT_SIZE_CHANGED, &old);
    lv_obj_send_event(obj->parent, LV_EVENT_CHILD_CHANGED, obj);
    *changed = true;
}

}  // namespace

// Runs in a fixed order: collect items, split them into tracks, place the tracks on the cross
// axis, then size the growing items of each track and move every item. `changed` is only ever set
// to true here, never cleared.
void lv::apply_flex(lv_obj_t* cont, bool* changed) {
    int32_t flow = num(cont, LV_STYLE_FLEX_FLOW);
    Flex f{(flow & LV_FLEX_COLUMN) == 0,
           (flow & LV_FLEX_WRAP) != 0,
           (flow & LV_FLEX_REVERSE) != 0,
           static_cast<lv_flex_align_t>(num(cont, LV_STYLE_FLEX_MAIN_PLACE)),
           static_cast<lv_flex_align_t>(num(cont, LV_STYLE_FLEX_CROSS_PLACE)),
           static_cast<lv_flex_align_t>(num(cont, LV_STYLE_FLEX_TRACK_PLACE))};
    int32_t item_gap = num(cont, f.row ? LV_STYLE_PAD_COLUMN : LV_STYLE_PAD_ROW);
    int32_t track_gap = num(cont, f.row ? LV_STYLE_PAD_ROW : LV_STYLE_PAD_COLUMN);
    int32_t max_main = f.row ? lv_obj_get_content_width(cont) : lv_obj_get_content_height(cont);
    int32_t max_cross = f.row ? lv_obj_get_content_height(cont) : lv_obj_get_content_width(cont);
    bool cross_is_content = num(cont, f.row ? LV_STYLE_HEIGHT : LV_STYLE_WIDTH) == LV_SIZE_CONTENT;

    std::vector<Item> items;
    auto kids = lv::children(cont);
    if(f.rev) std::reverse(kids.begin(), kids.end());
    for(lv_obj_t* c : kids) {
        if(!is_item(c)) continue;
        Item it{};
        it.obj = c;
        it.grow = num(c, LV_STYLE_FLEX_GROW);
        it.margin_main_start = num(c, f.row ? LV_STYLE_MARGIN_LEFT : LV_STYLE_MARGIN_TOP);
        it.margin_main_end = num(c, f.row ? LV_STYLE_MARGIN_RIGHT : LV_STYLE_MARGIN_BOTTOM);
        it.margin_cross_start = num(c, f.row ? LV_STYLE_MARGIN_TOP : LV_STYLE_MARGIN_LEFT);
        it.margin_cross_end = num(c, f.row ? LV_STYLE_MARGIN_BOTTOM : LV_STYLE_MARGIN_RIGHT);
        // An item that has stopped growing drops the layout flag so that refresh_size can restore
        // its size from its style.
        if(it.grow == 0) {
            // No longer growing: give the size back to its style.
            bool was = f.row ? c->w_layout : c->h_layout;
            if(was) {
                (f.row ? c->w_layout : c->h_layout) = 0;
                if(lv::refresh_size(c)) *changed = true;
            }
        }
        it.main_size = f.row ? lv_area_get_width(&c->coords) : lv_area_get_height(&c->coords);
        it.cross_size = f.row ? lv_area_get_height(&c->coords) : lv_area_get_width(&c->coords);
        items.push_back(it);
    }
    if(items.empty()) return;

    std::vector<Track> tracks;
    for(size_t i = 0; i < items.size();) {
        Track t{i, i, 0, 0, 0};
        while(t.end < items.size()) {
            const Item& it = items[t.end];
            // A growing item counts only its margins; its size comes from the free space later.
            int32_t size = (it.grow ? 0 : it.main_size) + it.margin_main_start + it.margin_main_end;
            int32_t with_gap = t.end > t.first ? item_gap : 0;
            // A track is always given at least one item, so an item wider than max_main still gets
            // a track of its own.
            if(f.wrap && t.end > t.first && t.main_total + with_gap + size > max_main) break;
            t.main_total += with_gap + size;
            t.cross_size =
                std::max(t.cross_size, it.cross_size + it.margin_cross_start + it.margin_cross_end);
            t.grow_sum += it.grow;
            t.end++;
        }
        tracks.push_back(t);
        i = t.end;
    }
    // Without wrap there is a single track. Unless the container's cross size is content-sized,
    // that track spans the whole content cross size, so cross placement is done within it.
    if(!f.wrap && !cross_is_content) tracks[0].cross_size = max_cross;

    int32_t cross_pos = 0;
    int32_t cross_gap = track_gap;
    if(f.wrap) {
        int32_t total = 0;
        for(const Track& t : tracks)
            total += t.cross_size;
        // n tracks have n - 1 gaps between them.
        total += track_gap * static_cast<int32_t>(tracks.size() - 1);
        place_content(f.track_place, max_cross, total, static_cast<int32_t>(tracks.size()),
                      &cross_pos, &cross_gap);
    }

    // The origin is the content box minus the scroll offset, so items move when the container is
    // scrolled.
    int32_t origin_x = cont->coords.x1 + lv::pad_left(cont) - cont->spec_attr->scroll.x;
    int32_t origin_y = cont->coords.y1 + lv::pad_top(cont) - cont->spec_attr->scroll.y;
    for(const Track& t : tracks) {
        int32_t free = max_main - t.main_total;
        int32_t main_pos = 0;
        int32_t gap = item_gap;
        if(t.grow_sum > 0) {
            // Growing items take the free space, the last one the rounding rest.
            int32_t left = std::max(free, 0);
            int32_t grow_left = t.grow_sum;
            for(size_t i = t.first; i < t.end; i++) {
                Item& it = items[i];
                if(it.grow == 0) continue;
                int32_t size = left * it.grow / grow_left;
                left -= size;
                grow_left -= it.grow;
                set_main_size(it.obj, f.row, size, changed);
                it.main_size = size;
            }
        } else {
            // main_place is used only when no item grows; with growing items the track starts at 0
            // with the plain item gap.
            place_content(f.main_place, max_main, t.main_total,
                          static_cast<int32_t>(t.end - t.first), &main_pos, &gap);
        }
        for(size_t i = t.first; i < t.end; i++) {
            Item& it = items[i];
            int32_t item_cross = it.cross_size + it.margin_cross_start + it.margin_cross_end;
            int32_t cross_ofs = 0;
            // Any cross place other than centre or end leaves the item at the start of its track.
            if(f.cross_place == LV_FLEX_ALIGN_CENTER)
                cross_ofs = (t.cross_size - item_cross) / 2;
            else if(f.cross_place == LV_FLEX_ALIGN_END)
                cross_ofs = t.cross_size - item_cross;
            int32_t m = main_pos + it.margin_main_start;
            int32_t c = cross_pos + cross_ofs + it.margin_cross_start;
            // The item's own translation is added on top of its layout position.
            int32_t x = origin_x + (f.row ? m : c) + num(it.obj, LV_STYLE_TRANSLATE_X);
            int32_t y = origin_y + (f.row ? c : m) + num(it.obj, LV_STYLE_TRANSLATE_Y);
            int32_t dx = x - it.obj->coords.x1;
            int32_t dy = y - it.obj->coords.y1;
            // Moving shifts the item and all of its descendants; an item already in place does not
            // count as a change.
            if(dx || dy) {
                lv::move_subtree(it.obj, dx, dy);
                *changed = true;
            }
            main_pos += it.margin_main_start + it.main_size + it.margin_main_end + gap;
        }
        // cross_gap includes the spacing added by track_place when the flow wraps.
        cross_pos += t.cross_size + cross_gap;
    }
}
