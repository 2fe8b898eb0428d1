#include "lv_bar.h"

#include <algorithm>

#include "../lv_color_ops.h"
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

namespace {

// Padding cannot make an indicator thinner than this (LVGL's
// LV_BAR_SIZE_MIN); a thinner one is centred on the bar and, as in LVGL,
// ends up one pixel more than this.
constexpr int32_t kIndicatorSizeMin = 4;

// The indicator area as LVGL's bar computes it: the bar's coordinates less
// its padding (not its border), at least kIndicatorSizeMin across; along the
// bar, length * (value - min) / range rounded towards zero. Cases:
//   horizontal: from the left, x2 = x1 + length, so one pixel more than the
//               length (the full bar reaches one pixel past the padding)
//   vertical:   from the bottom, exactly the length high
// An indicator of at most one pixel along the bar is not drawn. The full
// (maximum) area is returned in `max` for gradients and the radius.
bool indicator_area(const lv_obj_t* obj, lv_area_t* indic, lv_area_t* max) {
    const lv_bar_t* bar = as_bar(obj);
    const lv_area_t& coords = obj->coords;
    int32_t bar_w = lv_area_get_width(&coords);
    int32_t bar_h = lv_area_get_height(&coords);
    bool hor = bar_w >= bar_h;
    lv_area_t a{coords.x1 + lv_obj_get_style_pad_left(obj, LV_PART_MAIN),
                coords.y1 + lv_obj_get_style_pad_top(obj, LV_PART_MAIN),
                coords.x2 - lv_obj_get_style_pad_right(obj, LV_PART_MAIN),
                coords.y2 - lv_obj_get_style_pad_bottom(obj, LV_PART_MAIN)};
    if(hor && lv_area_get_height(&a) < kIndicatorSizeMin) {
        a.y1 = coords.y1 + bar_h / 2 - kIndicatorSizeMin / 2;
        a.y2 = a.y1 + kIndicatorSizeMin;
    } else if(!hor && lv_area_get_width(&a) < kIndicatorSizeMin) {
        a.x1 = coords.x1 + bar_w / 2 - kIndicatorSizeMin / 2;
        a.x2 = a.x1 + kIndicatorSizeMin;
    }
    *max = a;
    int32_t range = bar->max_value - bar->min_value;
    if(range == 0) range = 1;
    int32_t length = hor ? lv_area_get_width(&a) : lv_area_get_height(&a);
    int32_t value_len = length * (bar->cur_value - bar->min_value) / range;
    if(hor)
        a.x2 = a.x1 + value_len;
    else
        a.y1 = a.y2 - value_len + 1;
    *indic = a;
    return (hor ? lv_area_get_width(&a) : lv_area_get_height(&a)) > 1;
}

}  // namespace

// The indicator's background is laid over the full indicator area, so that
// a gradient spans the whole bar and the far end keeps the full radius, and
// shows only inside the indicator area rounded by the indicator's radius
// (each radius at most half the shorter side of its area).
void lv::draw_bar(const draw::Target& t, lv_obj_t* obj, lv_opa_t opa) {
    lv_area_t indic;
    lv_area_t max;
    if(!indicator_area(obj, &indic, &max)) return;
    int32_t radius = lv_obj_get_style_radius(obj, LV_PART_INDICATOR);
    draw::RoundMask round{
        indic,
        std::max<int32_t>(
            0,
            std::min(radius, std::min(lv_area_get_width(&indic), lv_area_get_height(&indic)) / 2))};
    draw::Target it = t;
    if(!lv_area_intersect(&it.clip, &t.clip, &indic)) return;
    lv_area_t area = max;
    // Only one round mask at a time: under a parent's rounded clip the
    // indicator's own area is filled instead.
    if(t.mask == nullptr && round.radius > 0)
        it.mask = &round;
    else if(t.mask != nullptr)
        area = indic;
    draw::fill_rect(it, area, radius, lv_obj_get_style_bg_color(obj, LV_PART_INDICATOR),
                    color::opa_apply(lv_obj_get_style_bg_opa(obj, LV_PART_INDICATOR), opa),
                    lv_obj_get_style_blend_mode(obj, LV_PART_MAIN),
                    lv_obj_get_style_bg_grad_dir(obj, LV_PART_INDICATOR),
                    lv_obj_get_style_bg_grad_color(obj, LV_PART_INDICATOR));
}
