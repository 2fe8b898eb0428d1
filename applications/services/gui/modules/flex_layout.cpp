/*
 * Implements a flex container widget. The constructor switches the object to LVGL's flex layout,
 * and the allocator sets a row or column flow. The class event handler stretches each newly
 * created child across the cross axis, and the setters map spacing, alignment and grow onto LVGL
 * flex styles. The main axis is read back from the flow style on each call, so both the handler
 * and flex_layout_set_spacing follow the current direction.
 */
#include "flex_layout.h"

#include "tovi/core/check.h"

namespace {

bool is_column(lv_obj_t* obj) {
    // Only the column bit is tested, so the wrapping and reversed column flows also count as
    // columns.
    return (lv_obj_get_style_flex_flow(obj, LV_PART_MAIN) & LV_FLEX_COLUMN) != 0;
}

void flex_layout_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
}

void flex_layout_event(const lv_obj_class_t* class_p, lv_event_t* e) {
    (void)class_p;
    // The base classes handle the event first. Any result other than OK means the object must not
    // be touched further.
    if(lv_obj_event_base(&flex_layout_lvgl_class, e) != LV_RESULT_OK) return;
    lv_obj_t* obj = lv_event_get_current_target_obj(e);
    // Only the child-created notice whose target is this layout itself is handled; its parameter
    // is the new child.
    if(lv_event_get_code(e) != LV_EVENT_CHILD_CREATED || lv_event_get_target_obj(e) != obj) return;
    auto* child = static_cast<lv_obj_t*>(lv_event_get_param(e));
    if(child == nullptr) return;
    if(is_column(obj))
        lv_obj_set_width(child, LV_PCT(100));
    else
        lv_obj_set_height(child, LV_PCT(100));
}

}  // namespace

extern "C" {

const lv_obj_class_t flex_layout_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = flex_layout_constructor,
    .destructor_cb = nullptr,
    .event_cb = flex_layout_event,
    .user_data = nullptr,
    .name = "widget-flex-layout",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(FlexLayout),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

FlexLayout* flex_layout_alloc(Widget* parent, FlexLayoutType type) {
    tovi_check(type < FlexLayoutTypeMax);
    lv_obj_t* obj = widget_create_obj(&flex_layout_lvgl_class, parent);
    // Any type other than Row becomes a column, and the check above leaves only Column for that
    // case.
    lv_obj_set_flex_flow(obj, type == FlexLayoutTypeRow ? LV_FLEX_FLOW_ROW : LV_FLEX_FLOW_COLUMN);
    return reinterpret_cast<FlexLayout*>(obj);
}

void flex_layout_free(FlexLayout* layout) {
    tovi_check(layout);
    lv_obj_delete(&layout->base.obj);
}

Widget* flex_layout_get_base(FlexLayout* layout) {
    tovi_check(layout);
    return &layout->base;
}

void flex_layout_set_spacing(FlexLayout* layout, int32_t spacing) {
    tovi_check(layout);
    lv_obj_t* obj = &layout->base.obj;
    // A column gets the row gap and a row gets the column gap, so the value always lands on the
    // main axis.
    if(is_column(obj))
        lv_obj_set_style_pad_row(obj, spacing, LV_PART_MAIN);
    else
        lv_obj_set_style_pad_column(obj, spacing, LV_PART_MAIN);
}

void flex_layout_set_align(FlexLayout* layout,
                           FlexLayoutAlign main_place,
                           FlexLayoutAlign cross_place,
                           FlexLayoutAlign track_cross_place) {
    tovi_check(layout);
    tovi_check(main_place <= FlexLayoutAlignSpaceBetween);
    tovi_check(cross_place <= FlexLayoutAlignSpaceBetween);
    tovi_check(track_cross_place <= FlexLayoutAlignSpaceBetween);
    lv_obj_set_flex_align(&layout->base.obj, static_cast<lv_flex_align_t>(main_place),
                          static_cast<lv_flex_align_t>(cross_place),
                          static_cast<lv_flex_align_t>(track_cross_place));
}

void flex_layout_set_child_widget_grow(FlexLayout* layout, Widget* child, uint8_t grow) {
    tovi_check(layout);
    tovi_check(child);
    if(lv_obj_get_parent(&child->obj) != &layout->base.obj) return;
    lv_obj_set_flex_grow(&child->obj, grow);
}

}  // extern "C"
