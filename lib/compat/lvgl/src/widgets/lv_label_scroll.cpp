#include "lv_label_scroll.h"

#include "lv_label.h"

// The speed and the pause at each end of a back-and-forth scroll, as LVGL
// has them; 40 pixels per second is about a third of LV_DPI_DEF.
#define LV_LABEL_DEF_SCROLL_SPEED lv_anim_speed_clamped(40, 300, 10000)
#define LV_LABEL_SCROLL_DELAY 300

namespace {

enum class Axis { kNone, kHor, kVer };

lv_label_t* as_label(lv_obj_t* obj) {
    return reinterpret_cast<lv_label_t*>(obj);
}

// Sideways wins when the text overflows both ways.
Axis overflow(const lv_obj_t* obj, lv_point_t text, lv_point_t room) {
    if(!lv::label_scroll::is_scroll_mode(obj)) return Axis::kNone;
    if(text.x > room.x) return Axis::kHor;
    if(text.y > room.y) return Axis::kVer;
    return Axis::kNone;
}

// The way of one round of a circular scroll: the text and the gap before
// its start comes again (LV_LABEL_WAIT_CHAR_COUNT blanks sideways, a line
// downwards).
int32_t round_length(const lv_obj_t* obj, Axis axis, lv_point_t text) {
    const lv_font_t* font = lv_obj_get_style_text_font(obj, LV_PART_MAIN);
    if(axis == Axis::kHor)
        return text.x + lv_font_get_glyph_width(font, ' ', ' ') * LV_LABEL_WAIT_CHAR_COUNT;
    return text.y + lv_font_get_line_height(font);
}

void set_offset(lv_obj_t* obj, int32_t lv_point_t::*field, int32_t value) {
    lv_label_t* label = as_label(obj);
    if(label->offset.*field == value) return;
    label->offset.*field = value;
    lv_obj_invalidate(obj);
}

void set_ofs_x(void* obj, int32_t v) {
    set_offset(static_cast<lv_obj_t*>(obj), &lv_point_t::x, v);
}

void set_ofs_y(void* obj, int32_t v) {
    set_offset(static_cast<lv_obj_t*>(obj), &lv_point_t::y, v);
}

lv_anim_exec_xcb_t exec_of(Axis axis) {
    return axis == Axis::kHor ? set_ofs_x : set_ofs_y;
}

// Stops the scroll along one axis and puts the text back there.
void halt(lv_obj_t* obj, Axis axis) {
    lv_anim_delete(obj, exec_of(axis));
    exec_of(axis)(obj, 0);
}

lv_anim_t course(lv_obj_t* obj, Axis axis, lv_point_t text, lv_point_t room) {
    uint32_t duration = lv_obj_get_style_anim_duration(obj, LV_PART_MAIN);
    if(duration == 0) duration = LV_LABEL_DEF_SCROLL_SPEED;
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, obj);
    lv_anim_set_exec_cb(&a, exec_of(axis));
    lv_anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    lv_anim_set_duration(&a, duration);
    if(lv_label_get_long_mode(obj) == LV_LABEL_LONG_SCROLL) {
        const int32_t overhang = axis == Axis::kHor ? text.x - room.x : text.y - room.y;
        lv_anim_set_values(&a, 0, -overhang);
        lv_anim_set_playback_duration(&a, duration);
        lv_anim_set_playback_delay(&a, LV_LABEL_SCROLL_DELAY);
        lv_anim_set_repeat_delay(&a, LV_LABEL_SCROLL_DELAY);
    } else {
        // The end looks as the start: the second copy is where the first was.
        lv_anim_set_values(&a, 0, -round_length(obj, axis, text));
    }
    return a;
}

// Whether the running scroll moves the way `a` would (a back-and-forth one
// may be on its way back, with its values swapped).
bool same_course(const lv_anim_t* running, const lv_anim_t& a) {
    if(running == nullptr) return false;
    const bool values =
        (running->start_value == a.start_value && running->end_value == a.end_value) ||
        (running->start_value == a.end_value && running->end_value == a.start_value);
    const uint32_t time =
        lv::anim_resolve_time(static_cast<uint32_t>(a.duration), a.start_value, a.end_value);
    return values && static_cast<uint32_t>(running->duration) == time;
}

}  // namespace

bool lv::label_scroll::is_scroll_mode(const lv_obj_t* obj) {
    const auto mode = lv_label_get_long_mode(obj);
    return mode == LV_LABEL_LONG_SCROLL || mode == LV_LABEL_LONG_SCROLL_CIRCULAR;
}

void lv::label_scroll::stop(lv_obj_t* obj) {
    halt(obj, Axis::kHor);
    halt(obj, Axis::kVer);
}

void lv::label_scroll::update(lv_obj_t* obj, lv_point_t text, lv_point_t room, Restart restart) {
    const Axis axis = overflow(obj, text, room);
    if(axis == Axis::kNone) {
        stop(obj);
        return;
    }
    // Only one axis scrolls: the other one's scroll stops (a new size may
    // have changed which way the text overflows).
    halt(obj, axis == Axis::kHor ? Axis::kVer : Axis::kHor);
    const lv_anim_t a = course(obj, axis, text, room);
    if(restart == Restart::kIfChanged && same_course(lv_anim_get(obj, a.exec_cb), a)) return;
    lv_anim_start(&a);
}

bool lv::label_scroll::second_copy(const lv_obj_t* obj,
                                   lv_point_t text,
                                   lv_point_t room,
                                   lv_point_t* shift) {
    if(lv_label_get_long_mode(obj) != LV_LABEL_LONG_SCROLL_CIRCULAR) return false;
    const Axis axis = overflow(obj, text, room);
    if(axis == Axis::kNone) return false;
    const int32_t length = round_length(obj, axis, text);
    *shift = axis == Axis::kHor ? lv_point_t{length, 0} : lv_point_t{0, length};
    return true;
}
