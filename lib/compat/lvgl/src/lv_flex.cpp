// Flex layout: children in tracks along the main axis, wrapped into more
// tracks when the flow wraps. A track is as thick as its thickest item and
// the tracks are placed across the container by the track place; growing
// items share a track's free space by their grow factor, within their
// minimum and maximum sizes.

#include <algorithm>

#include "lv_internal.h"

namespace {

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

bool is_item(const lv_obj_t* child) {
    return !(child->flags &
             (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING));
}

struct Item {
    lv_obj_t* obj;
    int32_t grow;
    int32_t margin_main_start;
    int32_t margin_main_end;
    int32_t margin_cross_start;
    int32_t main_size;     // without margins; for growing items set by the track
    int32_t cross_extent;  // the size across with both margins
    int32_t min_main;      // growing items only
    int32_t max_main;
};

struct Track {
    size_t first;
    size_t end;
    int32_t fix_main;    // sizes of the fixed items, all margins and gaps
    int32_t cross_size;  // the thickest item with its margins
    int32_t grow_cnt;
};

// Moves `start_pos` and sets `gap` to spread `item_cnt` items of
// `content_size` in total over `max_size`. One item with space around or
// evenly is centred; with space between it stays at the start.
void place_content(lv_flex_align_t place,
                   int32_t max_size,
                   int32_t content_size,
                   int32_t item_cnt,
                   int32_t* start_pos,
                   int32_t* gap) {
    if(item_cnt <= 1 &&
       (place == LV_FLEX_ALIGN_SPACE_AROUND || place == LV_FLEX_ALIGN_SPACE_EVENLY)) {
        place = LV_FLEX_ALIGN_CENTER;
    }
    int32_t free = max_size - content_size;
    *gap = 0;
    switch(place) {
    case LV_FLEX_ALIGN_CENTER:
        *start_pos += free / 2;
        break;
    case LV_FLEX_ALIGN_END:
        *start_pos += free;
        break;
    case LV_FLEX_ALIGN_SPACE_BETWEEN:
        if(item_cnt > 1) *gap = free / (item_cnt - 1);
        break;
    case LV_FLEX_ALIGN_SPACE_AROUND:
        *gap = free / item_cnt;
        *start_pos += *gap / 2;
        break;
    case LV_FLEX_ALIGN_SPACE_EVENLY:
        *gap = free / (item_cnt + 1);
        *start_pos += *gap;
        break;
    default:
        break;
    }
}

int32_t resolve_pct(int32_t v, int32_t base) {
    return LV_COORD_IS_PCT(v) ? base * LV_COORD_GET_PCT(v) / 100 : v;
}

void set_main_size(lv_obj_t* obj, bool row, int32_t size, bool* changed) {
    obj->w_layout = row ? 1 : 0;
    obj->h_layout = row ? 0 : 1;
    lv_area_t old = obj->coords;
    if((row ? lv_area_get_width(&old) : lv_area_get_height(&old)) == size) return;
    lv_obj_invalidate(obj);
    if(row)
        obj->coords.x2 = obj->coords.x1 + size - 1;
    else
        obj->coords.y2 = obj->coords.y1 + size - 1;
    lv_obj_invalidate(obj);
    lv_obj_send_event(obj, LV_EVENT_SIZE_CHANGED, &old);
    lv_obj_send_event(obj->parent, LV_EVENT_CHILD_CHANGED, obj);
    *changed = true;
}

// Sizes of the growing items of a track: each takes its share of the free
// space in whole units of the remaining grow sum; items clamped by their
// minimum or maximum size keep it and the others share again.
void grow_items(std::vector<Item>& items, const Track& t, int32_t max_main) {
    std::vector<Item*> grow;
    for(size_t i = t.first; i < t.end; i++) {
        if(items[i].grow) grow.push_back(&items[i]);
    }
    std::vector<bool> clamped(grow.size(), false);
    std::vector<int32_t> final_size(grow.size(), 0);
    bool again = true;
    while(again) {
        again = false;
        int32_t grow_sum = 0;
        int32_t free = max_main - t.fix_main;
        for(size_t i = 0; i < grow.size(); i++) {
            if(clamped[i])
                free -= final_size[i];
            else
                grow_sum += grow[i]->grow;
        }
        for(size_t i = 0; i < grow.size(); i++) {
            if(clamped[i]) continue;
            int32_t size = grow_sum > 0 ? free / grow_sum * grow[i]->grow : 0;
            int32_t size_clamped = std::max(grow[i]->min_main, std::min(size, grow[i]->max_main));
            if(size_clamped != size) {
                clamped[i] = true;
                again = true;
            }
            final_size[i] = size_clamped;
            grow_sum -= grow[i]->grow;
            free -= size_clamped;
        }
    }
    for(size_t i = 0; i < grow.size(); i++)
        grow[i]->main_size = std::max(final_size[i], 0);
}

}  // namespace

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
    // A container sized by its content along an axis cannot wrap along it,
    // and has no free space to place its tracks in across it.
    bool main_is_content = num(cont, f.row ? LV_STYLE_WIDTH : LV_STYLE_HEIGHT) == LV_SIZE_CONTENT &&
                           !(f.row ? cont->w_layout : cont->h_layout);
    bool cross_is_content =
        num(cont, f.row ? LV_STYLE_HEIGHT : LV_STYLE_WIDTH) == LV_SIZE_CONTENT &&
        !(f.row ? cont->h_layout : cont->w_layout);
    if(main_is_content) f.wrap = false;
    lv_flex_align_t track_place = cross_is_content ? LV_FLEX_ALIGN_START : f.track_place;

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
        int32_t margin_cross_end = num(c, f.row ? LV_STYLE_MARGIN_BOTTOM : LV_STYLE_MARGIN_RIGHT);
        if(it.grow == 0 && (c->w_layout || c->h_layout)) {
            // No longer growing: give the size back to its style.
            c->w_layout = 0;
            c->h_layout = 0;
            if(lv::refresh_size(c)) *changed = true;
        }
        it.min_main =
            resolve_pct(num(c, f.row ? LV_STYLE_MIN_WIDTH : LV_STYLE_MIN_HEIGHT), max_main);
        it.max_main =
            resolve_pct(num(c, f.row ? LV_STYLE_MAX_WIDTH : LV_STYLE_MAX_HEIGHT), max_main);
        it.main_size = f.row ? lv_area_get_width(&c->coords) : lv_area_get_height(&c->coords);
        it.cross_extent = (f.row ? lv_area_get_height(&c->coords) : lv_area_get_width(&c->coords)) +
                          it.margin_cross_start + margin_cross_end;
        items.push_back(it);
    }
    if(items.empty()) return;

    std::vector<Track> tracks;
    for(size_t i = 0; i < items.size();) {
        Track t{i, i, 0, 0, 0};
        while(t.end < items.size()) {
            const Item& it = items[t.end];
            int32_t margins = it.margin_main_start + it.margin_main_end;
            if(it.grow) {
                t.grow_cnt++;
                t.fix_main += margins + item_gap;
            } else {
                if(f.wrap && t.end > t.first && t.fix_main + it.main_size > max_main) break;
                t.fix_main += it.main_size + margins + item_gap;
            }
            t.cross_size = std::max(t.cross_size, it.cross_extent);
            t.end++;
        }
        t.fix_main -= item_gap;  // none after the last item
        tracks.push_back(t);
        i = t.end;
    }

    int32_t cross_pos = 0;
    int32_t tracks_gap = 0;
    if(track_place != LV_FLEX_ALIGN_START) {
        int32_t total = track_gap * static_cast<int32_t>(tracks.size() - 1);
        for(const Track& t : tracks)
            total += t.cross_size;
        place_content(track_place, max_cross, total, static_cast<int32_t>(tracks.size()),
                      &cross_pos, &tracks_gap);
    }

    int32_t origin_x = cont->coords.x1 + lv::space_left(cont) - cont->spec_attr->scroll.x;
    int32_t origin_y = cont->coords.y1 + lv::space_top(cont) - cont->spec_attr->scroll.y;
    for(const Track& t : tracks) {
        int32_t main_pos = 0;
        int32_t place_gap = 0;
        if(t.grow_cnt > 0) {
            grow_items(items, t, max_main);
            for(size_t i = t.first; i < t.end; i++) {
                if(items[i].grow) set_main_size(items[i].obj, f.row, items[i].main_size, changed);
            }
        } else {
            place_content(f.main_place, max_main, t.fix_main, static_cast<int32_t>(t.end - t.first),
                          &main_pos, &place_gap);
        }
        // Centring rounds the track up to an even size, so that an item
        // whose size changes by one pixel does not jump.
        int32_t even_cross = (t.cross_size + 1) & ~1;
        for(size_t i = t.first; i < t.end; i++) {
            Item& it = items[i];
            int32_t own_cross =
                f.row ? lv_area_get_height(&it.obj->coords) : lv_area_get_width(&it.obj->coords);
            int32_t cross_ofs = 0;
            if(f.cross_place == LV_FLEX_ALIGN_CENTER)
                cross_ofs = (even_cross - own_cross) / 2;
            else if(f.cross_place == LV_FLEX_ALIGN_END)
                cross_ofs = t.cross_size - own_cross;
            int32_t m = main_pos + it.margin_main_start;
            int32_t c = cross_pos + cross_ofs + it.margin_cross_start;
            int32_t x = origin_x + (f.row ? m : c) + num(it.obj, LV_STYLE_TRANSLATE_X);
            int32_t y = origin_y + (f.row ? c : m) + num(it.obj, LV_STYLE_TRANSLATE_Y);
            int32_t dx = x - it.obj->coords.x1;
            int32_t dy = y - it.obj->coords.y1;
            if(dx || dy) {
                lv::move_subtree(it.obj, dx, dy);
                *changed = true;
            }
            main_pos +=
                it.margin_main_start + it.main_size + it.margin_main_end + item_gap + place_gap;
        }
        cross_pos += t.cross_size + tracks_gap + track_gap;
    }
}
