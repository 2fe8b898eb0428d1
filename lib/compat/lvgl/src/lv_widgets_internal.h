#pragma once

// Drawing of the built-in widgets (internal), called by the refresher.

#include "lv_draw_sw.h"

namespace lv {

void draw_label(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa);
void draw_image(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa);
void draw_bar(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa);

}  // namespace lv
