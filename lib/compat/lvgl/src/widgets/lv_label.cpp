#include "lv_label.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../lv_text.h"
#include "../lv_widgets_internal.h"
#include "lv_label_scroll.h"

namespace {

lv_label_t* as_label(lv_obj_t* obj) {
    return reinterpret_cast<lv_label_t*>(obj);
}

const lv_label_t* as_label(const lv_obj_t* obj) {
    return reinterpret_cast<const lv_label_t*>(obj);
}

void free_text(lv_label_t* label) {
    if(!label->static_txt) lv_free(label->text);
    label->text = nullptr;
}

using lv::label_scroll::is_scroll_mode;
using lv::label_scroll::Restart;

// FNV-1a of the text.
uint32_t fingerprint(const char* text) {
    uint32_t hash = 2166136261u;
    for(const char* c = text ? text : ""; *c; c++)
        hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
    return hash;
}

// A new text scrolls from its start; the same text again keeps its place.
// The old text itself is never read: a static text may have been changed
// in place or freed by its owner before the new one is set.
Restart restart_for(lv_label_t* label, const char* new_text) {
    const uint32_t print = fingerprint(new_text);
    const bool same = print == label->text_print;
    label->text_print = print;
    return same ? Restart::kIfChanged : Restart::kAlways;
}

// Whether lines wrap: not in the clip and scroll modes, nor in a label sized
// by its text without a maximum width.
bool expands(const lv_obj_t* obj) {
    const lv_label_t* label = as_label(obj);
    bool fit = lv_obj_get_style_width(obj, LV_PART_MAIN) == LV_SIZE_CONTENT && !obj->w_layout &&
               lv_obj_get_style_max_width(obj, LV_PART_MAIN) == LV_COORD_MAX;
    return label->expand || fit;
}

// The width lines wrap at when measuring: the content width of a label
// whose width is set, the maximum width (less the paddings) of one sized by
// its text; the label is then drawn at its measured width, where the text
// lays out the same.
int32_t measure_width(lv_obj_t* obj) {
    if(lv_obj_get_style_width(obj, LV_PART_MAIN) != LV_SIZE_CONTENT || obj->w_layout)
        return lv_obj_get_content_width(obj);
    int32_t max_w = lv_obj_get_style_max_width(obj, LV_PART_MAIN);
    if(LV_COORD_IS_PCT(max_w) && obj->parent)
        max_w = lv_obj_get_content_width(obj->parent) * LV_COORD_GET_PCT(max_w) / 100;
    return max_w - lv::space_left(obj) - lv::space_right(obj);
}

// The recolouring marks of the label's text; empty when it does not recolour.
std::vector<int32_t> marks_of(const lv_label_t* label) {
    if(!label->recolor || label->text == nullptr) return {};
    return lv::text::recolor_marks(label->text);
}

lv::text::Options options(lv_obj_t* obj, int32_t max_width, const std::vector<int32_t>& marks) {
    return {lv_obj_get_style_text_font(obj, LV_PART_MAIN),
            lv_obj_get_style_text_letter_space(obj, LV_PART_MAIN), max_width, expands(obj),
            as_label(obj)->recolor ? &marks : nullptr};
}

// The size of the text laid out for `max_width`.
lv_point_t text_size(lv_obj_t* obj, int32_t max_width) {
    const lv_label_t* label = as_label(obj);
    const std::vector<int32_t> marks = marks_of(label);
    return lv::text::size(label->text ? label->text : "", options(obj, max_width, marks),
                          lv_obj_get_style_text_line_space(obj, LV_PART_MAIN));
}

// Called whenever the text, the size, the style or the mode may have changed
// what a scroll mode's animation does.
void refresh_scroll(lv_obj_t* obj, Restart restart) {
    if(!is_scroll_mode(obj)) return;
    lv_area_t area;
    lv_obj_get_content_coords(obj, &area);
    const lv_point_t room{lv_area_get_width(&area), lv_area_get_height(&area)};
    lv::label_scroll::update(obj, text_size(obj, room.x), room, restart);
}

void text_changed(lv_obj_t* obj, Restart restart) {
    lv_obj_invalidate(obj);
    lv::mark_layout_dirty(obj);
    refresh_scroll(obj, restart);
}

void label_constructor(const lv_obj_class_t*, lv_obj_t* obj) {
    lv_label_t* label = as_label(obj);
    label->text = lv_strdup("");
    label->long_mode = LV_LABEL_LONG_WRAP;
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_CLICKABLE);
}

void label_destructor(const lv_obj_class_t*, lv_obj_t* obj) {
    free_text(as_label(obj));
}

void label_event(const lv_obj_class_t*, lv_event_t* e) {
    if(lv_obj_event_base(&lv_label_class, e) != LV_RESULT_OK) return;
    lv_obj_t* obj = lv_event_get_current_target_obj(e);
    switch(lv_event_get_code(e)) {
    case LV_EVENT_GET_SELF_SIZE: {
        lv_point_t size = text_size(obj, measure_width(obj));
        auto* p = static_cast<lv_point_t*>(lv_event_get_param(e));
        p->x = LV_MAX(p->x, size.x);
        p->y = LV_MAX(p->y, size.y);
        break;
    }
    case LV_EVENT_SIZE_CHANGED:
        refresh_scroll(obj, Restart::kAlways);
        break;
    case LV_EVENT_STYLE_CHANGED:
        refresh_scroll(obj, Restart::kIfChanged);
        break;
    default:
        break;
    }
}

// A draw buffer for one glyph's A8 mask at a time, grown to the largest
// glyph met.
class GlyphMask {
public:
    lv_draw_buf_t* fit(uint32_t w, uint32_t h) {
        uint32_t stride = lv_draw_buf_width_to_stride(w, LV_COLOR_FORMAT_A8);
        size_t size = static_cast<size_t>(stride) * h;
        if(storage_.size() < size) storage_.resize(size);
        lv_draw_buf_init(&buf_, w, h, LV_COLOR_FORMAT_A8, stride, storage_.data(),
                         static_cast<uint32_t>(storage_.size()));
        return &buf_;
    }

private:
    std::vector<uint8_t> storage_;
    lv_draw_buf_t buf_{};
};

// Draws one letter of a line whose top-left corner is `pos` and whose base
// line is `baseline` below it. A missing letter's placeholder is an outline
// filling the line's height.
void draw_letter(const lv::draw::Target& t,
                 lv_point_t pos,
                 int32_t line_height,
                 int32_t baseline,
                 lv_font_glyph_dsc_t& g,
                 GlyphMask& mask,
                 lv_color_t color,
                 lv_opa_t opa,
                 lv_blend_mode_t mode) {
    if(g.box_w == 0 || g.box_h == 0) return;
    if(g.is_placeholder) {
        lv_area_t box{pos.x, pos.y, pos.x + g.box_w - 1, pos.y + line_height - 1};
        lv::draw::border(t, box, 0, 1, color, opa, mode);
        return;
    }
    const void* bitmap = lv_font_get_glyph_bitmap(&g, mask.fit(g.box_w, g.box_h));
    if(bitmap == nullptr) return;
    int32_t gx = pos.x + g.ofs_x;
    int32_t gy = pos.y + baseline - g.box_h - g.ofs_y;
    lv::draw::glyph(t, gx, gy, *static_cast<const lv_draw_buf_t*>(bitmap), color, opa, mode);
    lv_font_glyph_release_draw_data(&g);
}

// Draws a label's lines, laid out for its content width, as one block.
struct TextPainter {
    lv::draw::Target t;
    std::string_view text;
    lv::text::Options opt;
    const std::vector<int32_t>& marks;
    lv_text_align_t align;
    int32_t width;  // of the content area, for the alignment
    int32_t line_space;
    lv_color_t color;
    lv_opa_t opa;
    lv_blend_mode_t mode;

    // With the block's top-left corner at `at`.
    void draw(lv_point_t at) const {
        const lv_font_t* font = opt.font;
        const int32_t lh = lv_font_get_line_height(font);
        // Letters sit on the base line of the label's own font.
        const int32_t baseline = lh - font->base_line;
        const bool aligned = align == LV_TEXT_ALIGN_CENTER || align == LV_TEXT_ALIGN_RIGHT;
        int32_t y = at.y;
        GlyphMask mask;
        for(const auto& line : lv::text::layout(text, opt, aligned)) {
            if(y > t.clip.y2) break;
            if(y + lh >= t.clip.y1) draw_line(line, {line_x(at.x, line), y}, lh, baseline, mask);
            y += lh + line_space;
        }
    }

private:
    int32_t line_x(int32_t x, const lv::text::Line& line) const {
        if(align == LV_TEXT_ALIGN_CENTER) return x + (width - line.width) / 2;
        if(align == LV_TEXT_ALIGN_RIGHT) return x + width - line.width;
        return x;
    }

    void draw_line(const lv::text::Line& line,
                   lv_point_t at,
                   int32_t lh,
                   int32_t baseline,
                   GlyphMask& mask) const {
        int32_t x = at.x;
        size_t pos = line.start;
        while(pos < line.end && x <= t.clip.x2) {
            const size_t here = pos;
            uint32_t letter = lv::text::next_letter(text, &pos);
            if(lv::text::is_marker(letter)) continue;
            lv_color_t letter_color = color;
            if(opt.marks) {
                const int32_t mark = marks[here];
                if(mark == lv::text::kRecolorCommand) continue;
                if(mark != lv::text::kRecolorNone) letter_color = lv_color_hex(mark);
            }
            size_t q = pos;
            uint32_t next = q < line.end ? lv::text::next_letter(text, &q) : 0;
            lv_font_glyph_dsc_t g;
            lv_font_get_glyph_dsc(opt.font, &g, letter, next);
            draw_letter(t, {x, at.y}, lh, baseline, g, mask, letter_color, opa, mode);
            if(g.adv_w > 0) x += g.adv_w + opt.letter_space;
        }
    }
};

}  // namespace

const lv_obj_class_t lv_label_class = {
    &lv_obj_class,
    label_constructor,
    label_destructor,
    label_event,
    nullptr,
    "label",
    LV_SIZE_CONTENT,
    LV_SIZE_CONTENT,
    LV_OBJ_CLASS_EDITABLE_FALSE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
    sizeof(lv_label_t),
    LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

lv_obj_t* lv_label_create(lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(&lv_label_class, parent);
    lv_obj_class_init_obj(obj);
    return obj;
}

void lv_label_set_text(lv_obj_t* obj, const char* text) {
    lv_label_t* label = as_label(obj);
    Restart restart = restart_for(label, text ? text : label->text);
    if(text != nullptr && text != label->text) {
        char* copy = lv_strdup(text);
        free_text(label);
        label->text = copy;
        label->static_txt = 0;
    }
    text_changed(obj, restart);
}

void lv_label_set_text_fmt(lv_obj_t* obj, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int len = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    auto* text = static_cast<char*>(lv_malloc(static_cast<size_t>(len > 0 ? len : 0) + 1));
    std::vsnprintf(text, static_cast<size_t>(len > 0 ? len : 0) + 1, fmt, again);
    va_end(again);
    lv_label_t* label = as_label(obj);
    const Restart restart = restart_for(label, text);
    free_text(label);
    label->text = text;
    label->static_txt = 0;
    text_changed(obj, restart);
}

void lv_label_set_text_static(lv_obj_t* obj, const char* text) {
    lv_label_t* label = as_label(obj);
    // The same pointer may hold a text changed in place.
    const Restart restart = restart_for(label, text ? text : label->text);
    if(text != nullptr && text != label->text) {
        free_text(label);
        label->text = const_cast<char*>(text);
        label->static_txt = 1;
    }
    text_changed(obj, restart);
}

char* lv_label_get_text(const lv_obj_t* obj) {
    return as_label(obj)->text;
}

void lv_label_set_long_mode(lv_obj_t* obj, lv_label_long_mode_t long_mode) {
    lv_label_t* label = as_label(obj);
    lv::label_scroll::stop(obj);
    label->long_mode = long_mode;
    label->expand = is_scroll_mode(obj) || long_mode == LV_LABEL_LONG_CLIP;
    text_changed(obj, Restart::kAlways);
}

lv_label_long_mode_t lv_label_get_long_mode(const lv_obj_t* obj) {
    return static_cast<lv_label_long_mode_t>(as_label(obj)->long_mode);
}

void lv_label_set_recolor(lv_obj_t* obj, bool en) {
    lv_label_t* label = as_label(obj);
    if(label->recolor == en) return;
    label->recolor = en ? 1 : 0;
    text_changed(obj, Restart::kIfChanged);
}

bool lv_label_get_recolor(const lv_obj_t* obj) {
    return as_label(obj)->recolor;
}

int32_t lv::ext_draw_size(const lv_obj_t* obj) {
    if(!lv_obj_has_class(obj, &lv_label_class)) return 0;
    return lv_font_get_line_height(lv_obj_get_style_text_font(obj, LV_PART_MAIN)) / 4;
}

void lv::draw_label(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa) {
    lv_label_t* label = as_label(obj);
    const lv_font_t* font = lv_obj_get_style_text_font(obj, LV_PART_MAIN);
    lv_opa_t text_opa =
        static_cast<lv_opa_t>(opa * lv_obj_get_style_text_opa(obj, LV_PART_MAIN) / 255);
    if(font == nullptr || label->text == nullptr || text_opa < LV_OPA_MIN) return;
    lv_area_t area;
    lv_obj_get_content_coords(obj, &area);
    lv_area_t common;
    if(!lv_area_intersect(&common, &area, &t.clip)) return;
    const std::vector<int32_t> marks = marks_of(label);
    TextPainter p{t,
                  label->text,
                  options(obj, lv_area_get_width(&area), marks),
                  marks,
                  static_cast<lv_text_align_t>(lv_obj_get_style_text_align(obj, LV_PART_MAIN)),
                  lv_area_get_width(&area),
                  lv_obj_get_style_text_line_space(obj, LV_PART_MAIN),
                  lv_obj_get_style_text_color(obj, LV_PART_MAIN),
                  text_opa,
                  lv_obj_get_style_blend_mode(obj, LV_PART_MAIN)};
    if(!is_scroll_mode(obj)) {
        p.draw({area.x1, area.y1});
        return;
    }
    // A scrolling text stays inside the content area; a text wider than it
    // cannot be centred or right-aligned.
    p.t.clip = common;
    const lv_point_t text = lv::text::size(p.text, p.opt, p.line_space);
    const lv_point_t room{lv_area_get_width(&area), lv_area_get_height(&area)};
    if(text.x > room.x) p.align = LV_TEXT_ALIGN_LEFT;
    const lv_point_t at{area.x1 + label->offset.x, area.y1 + label->offset.y};
    p.draw(at);
    lv_point_t shift;
    if(lv::label_scroll::second_copy(obj, text, room, &shift))
        p.draw({at.x + shift.x, at.y + shift.y});
}
