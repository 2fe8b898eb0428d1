#include "lv_label.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../lv_text.h"
#include "../lv_widgets_internal.h"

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

void text_changed(lv_obj_t* obj) {
    lv_obj_invalidate(obj);
    lv::mark_layout_dirty(obj);
}

// The width the text may take: the content width of a fixed-size label, the
// maximum width of a content-sized one.
int32_t text_max_width(lv_obj_t* obj) {
    int32_t pads = lv::pad_left(obj) + lv::pad_right(obj);
    if(lv_obj_get_style_width(obj, LV_PART_MAIN) != LV_SIZE_CONTENT || obj->w_layout) {
        return lv_obj_get_content_width(obj);
    }
    int32_t max_w = lv_obj_get_style_max_width(obj, LV_PART_MAIN);
    if(LV_COORD_IS_PCT(max_w) && obj->parent)
        max_w = lv_obj_get_content_width(obj->parent) * LV_COORD_GET_PCT(max_w) / 100;
    return max_w >= LV_COORD_MAX ? LV_COORD_MAX : max_w - pads;
}

lv::text::Options options(lv_obj_t* obj) {
    const lv_label_t* label = as_label(obj);
    return {lv_obj_get_style_text_font(obj, LV_PART_MAIN),
            lv_obj_get_style_text_letter_space(obj, LV_PART_MAIN), text_max_width(obj),
            label->long_mode != LV_LABEL_LONG_CLIP && label->long_mode != LV_LABEL_LONG_SCROLL &&
                label->long_mode != LV_LABEL_LONG_SCROLL_CIRCULAR,
            label->recolor != 0};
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
    if(lv_event_get_code(e) == LV_EVENT_GET_SELF_SIZE) {
        lv_label_t* label = as_label(obj);
        lv_point_t size = lv::text::size(label->text ? label->text : "", options(obj),
                                         lv_obj_get_style_text_line_space(obj, LV_PART_MAIN));
        auto* p = static_cast<lv_point_t*>(lv_event_get_param(e));
        p->x = LV_MAX(p->x, size.x);
        p->y = LV_MAX(p->y, size.y);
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

// Draws one letter of a line whose top-left corner is `pos`. A missing
// letter's placeholder is an outline filling the line's height.
void draw_letter(const lv::draw::Target& t,
                 lv_point_t pos,
                 int32_t line_height,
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
    int32_t gy = pos.y + (line_height - g.resolved_font->base_line) - g.box_h - g.ofs_y;
    lv::draw::glyph(t, gx, gy, *static_cast<const lv_draw_buf_t*>(bitmap), color, opa, mode);
    lv_font_glyph_release_draw_data(&g);
}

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
    LV_OBJ_CLASS_THEME_INHERITABLE_TRUE,
};

lv_obj_t* lv_label_create(lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(&lv_label_class, parent);
    lv_obj_class_init_obj(obj);
    return obj;
}

void lv_label_set_text(lv_obj_t* obj, const char* text) {
    lv_label_t* label = as_label(obj);
    if(text != nullptr && text != label->text) {
        char* copy = lv_strdup(text);
        free_text(label);
        label->text = copy;
        label->static_txt = 0;
    }
    text_changed(obj);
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
    free_text(label);
    label->text = text;
    label->static_txt = 0;
    text_changed(obj);
}

void lv_label_set_text_static(lv_obj_t* obj, const char* text) {
    lv_label_t* label = as_label(obj);
    if(text != nullptr && text != label->text) {
        free_text(label);
        label->text = const_cast<char*>(text);
        label->static_txt = 1;
    }
    text_changed(obj);
}

char* lv_label_get_text(const lv_obj_t* obj) {
    return as_label(obj)->text;
}

void lv_label_set_long_mode(lv_obj_t* obj, lv_label_long_mode_t long_mode) {
    as_label(obj)->long_mode = long_mode;
    text_changed(obj);
}

lv_label_long_mode_t lv_label_get_long_mode(const lv_obj_t* obj) {
    return static_cast<lv_label_long_mode_t>(as_label(obj)->long_mode);
}

void lv_label_set_recolor(lv_obj_t* obj, bool en) {
    as_label(obj)->recolor = en ? 1 : 0;
    text_changed(obj);
}

bool lv_label_get_recolor(const lv_obj_t* obj) {
    return as_label(obj)->recolor != 0;
}

void lv::draw_text(const draw::Target& t,
                   const lv_area_t& area,
                   const char* text,
                   const lv_font_t* font,
                   lv_color_t color,
                   lv_opa_t opa,
                   int32_t letter_space,
                   int32_t line_space,
                   lv_text_align_t align,
                   bool wrap,
                   bool recolor,
                   lv_blend_mode_t mode) {
    if(font == nullptr || text == nullptr || opa < LV_OPA_MIN) return;
    std::string_view sv(text);
    lv::text::Options opt{font, letter_space, lv_area_get_width(&area), wrap, recolor};
    auto lines = lv::text::layout(sv, opt);
    int32_t y = area.y1;
    int32_t lh = lv_font_get_line_height(font);
    bool in_cmd = false;
    lv_color_t cmd_color = color;
    GlyphMask mask;
    for(const auto& line : lines) {
        if(y > t.clip.y2) break;
        int32_t x = area.x1;
        if(align == LV_TEXT_ALIGN_CENTER)
            x += (lv_area_get_width(&area) - line.width) / 2;
        else if(align == LV_TEXT_ALIGN_RIGHT)
            x += lv_area_get_width(&area) - line.width;
        size_t pos = line.start;
        while(pos < line.end) {
            if(recolor && sv[pos] == '#') {
                if(in_cmd) {
                    in_cmd = false;
                    pos++;
                    continue;
                }
                if(pos + 7 < sv.size() && sv[pos + 7] == ' ') {
                    char hex[7];
                    std::memcpy(hex, sv.data() + pos + 1, 6);
                    hex[6] = '\0';
                    char* end = nullptr;
                    unsigned long v = std::strtoul(hex, &end, 16);
                    if(end == hex + 6) {
                        cmd_color = lv_color_hex(static_cast<uint32_t>(v));
                        in_cmd = true;
                        pos += 8;
                        continue;
                    }
                }
            }
            uint32_t letter = lv::text::next_letter(sv, &pos);
            size_t q = pos;
            uint32_t next = q < line.end ? lv::text::next_letter(sv, &q) : 0;
            lv_font_glyph_dsc_t g;
            lv_font_get_glyph_dsc(font, &g, letter, next);
            if(y + lh >= t.clip.y1 && x <= t.clip.x2)
                draw_letter(t, {x, y}, lh, g, mask, in_cmd ? cmd_color : color, opa, mode);
            x += g.adv_w + letter_space;
        }
        // A command left open at a line end continues on the next line.
        y += lh + line_space;
    }
}

void lv::draw_label(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa) {
    lv_label_t* label = as_label(obj);
    lv_area_t area;
    lv_obj_get_content_coords(obj, &area);
    lv_opa_t text_opa =
        static_cast<lv_opa_t>(opa * lv_obj_get_style_text_opa(obj, LV_PART_MAIN) / 255);
    draw::Target ct = t;
    lv_area_intersect(&ct.clip, &ct.clip, &obj->coords);
    lv::text::Options opt = options(obj);
    draw_text(ct, area, label->text, opt.font, lv_obj_get_style_text_color(obj, LV_PART_MAIN),
              text_opa, opt.letter_space, lv_obj_get_style_text_line_space(obj, LV_PART_MAIN),
              lv_obj_get_style_text_align(obj, LV_PART_MAIN), opt.wrap, opt.recolor,
              lv_obj_get_style_blend_mode(obj, LV_PART_MAIN));
}
