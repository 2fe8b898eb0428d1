#pragma once

// Drawing of the built-in widgets (internal), called by the refresher.

#include "lv_draw_sw.h"

namespace lv {

void draw_label(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa);
void draw_image(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa);
void draw_bar(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa);
// Text in an area, as labels draw it.
void draw_text(const draw::Target& t,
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
               lv_blend_mode_t mode);

}  // namespace lv
