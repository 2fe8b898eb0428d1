#include "lv_bar.h"

#include "../lv_widgets_internal.h"

namespace {

lv_bar_t* as_bar(lv_obj_t* obj) {
    return reinterpret_cast<lv_bar_t*>(obj);
}

const lv_bar_t* as_bar(const lv_obj_t* obj) {
    return reinterpret_cast<const lv_bar_t*>(obj);
}

void bar_constructor(const lv_obj_class_t*, lv_obj_t* obj) {
    lv_bar_t* bar = as_bar(obj);
    bar->min_value = 0;
    bar->max_value = 100;
    bar->cur_value = 0;
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_CHECKABLE | LV_OBJ_FLAG_SCROLL_CHAIN |
                                LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
}

}  // namespace

const lv_obj_class_t lv_bar_class = {
    &lv_obj_class,
    bar_constructor,
    nullptr,
    nullptr,
    nullptr,
    "bar",
    LV_DPI_DEF * 2,
    LV_DPI_DEF / 10,
    LV_OBJ_CLASS_EDITABLE_FALSE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
    sizeof(lv_bar_t),
    0,
};

lv_obj_t* lv_bar_create(lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(&lv_bar_class, parent);
    lv_obj_class_init_obj(obj);
    return obj;
}

void lv_bar_set_value(lv_obj_t* obj, int32_t value, lv_anim_enable_t anim) {
    (void)anim;
    lv_bar_t* bar = as_bar(obj);
    value = LV_CLAMP(bar->min_value, value, bar->max_value);
    if(value == bar->cur_value) return;
    bar->cur_value = value;
    lv_obj_invalidate(obj);
}

void lv_bar_set_range(lv_obj_t* obj, int32_t min, int32_t max) {
    lv_bar_t* bar = as_bar(obj);
    if(min > max) std::swap(min, max);
    bar->min_value = min;
    bar->max_value = max;
    bar->cur_value = LV_CLAMP(min, bar->cur_value, max);
    lv_obj_invalidate(obj);
}

int32_t lv_bar_get_value(const lv_obj_t* obj) {
    return as_bar(obj)->cur_value;
}

int32_t lv_bar_get_min_value(const lv_obj_t* obj) {
    return as_bar(obj)->min_value;
}

int32_t lv_bar_get_max_value(const lv_obj_t* obj) {
    return as_bar(obj)->max_value;
}

// The indicator grows from the left of a wide bar and from the bottom of a
// tall one.
void lv::draw_bar(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa) {
    const lv_bar_t* bar = as_bar(obj);
    lv_area_t area;
    lv_obj_get_content_coords(obj, &area);
    int32_t range = bar->max_value - bar->min_value;
    int32_t part = bar->cur_value - bar->min_value;
    bool horizontal = lv_area_get_width(&area) >= lv_area_get_height(&area);
    if(horizontal) {
        int32_t w = range > 0 ? lv_area_get_width(&area) * part / range : 0;
        area.x2 = area.x1 + w - 1;
    } else {
        int32_t h = range > 0 ? lv_area_get_height(&area) * part / range : 0;
        area.y1 = area.y2 - h + 1;
    }
    if(area.x2 < area.x1 || area.y2 < area.y1) return;
    lv_opa_t bg_opa =
        static_cast<lv_opa_t>(opa * lv_obj_get_style_bg_opa(obj, LV_PART_INDICATOR) / 255);
    draw::fill_rect(t, area, lv_obj_get_style_radius(obj, LV_PART_INDICATOR),
                    lv_obj_get_style_bg_color(obj, LV_PART_INDICATOR), bg_opa,
                    lv_obj_get_style_blend_mode(obj, LV_PART_MAIN),
                    lv_obj_get_style_bg_grad_dir(obj, LV_PART_INDICATOR),
                    lv_obj_get_style_bg_grad_color(obj, LV_PART_INDICATOR));
}
