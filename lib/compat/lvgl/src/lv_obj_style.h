#pragma once

// Styles on objects: shared styles added by selector, local styles, and the
// cascade that gives each part in each state its property values.

#include "lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

// A later style wins over an earlier one at the same state; local styles win
// over added ones; among the styles whose states the object has, the one with
// the highest state value wins. Inheritable text properties come from the
// parent's main part when nothing sets them.
void lv_obj_add_style(lv_obj_t* obj, const lv_style_t* style, lv_style_selector_t selector);
void lv_obj_remove_style(lv_obj_t* obj, const lv_style_t* style, lv_style_selector_t selector);
void lv_obj_remove_style_all(lv_obj_t* obj);
// Tells every object using `style` (NULL: every style) that it changed.
void lv_obj_report_style_change(lv_style_t* style);
void lv_obj_refresh_style(lv_obj_t* obj, lv_style_selector_t selector, lv_style_prop_t prop);

void lv_obj_set_local_style_prop(lv_obj_t* obj,
                                 lv_style_prop_t prop,
                                 lv_style_value_t value,
                                 lv_style_selector_t selector);
bool lv_obj_remove_local_style_prop(lv_obj_t* obj,
                                    lv_style_prop_t prop,
                                    lv_style_selector_t selector);
lv_style_value_t lv_obj_get_style_prop(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop);

#define LV_STYLE_PROP_DEF(name, ID, type, field)                                           \
    void lv_obj_set_style_##name(lv_obj_t* obj, type value, lv_style_selector_t selector); \
    type lv_obj_get_style_##name(const lv_obj_t* obj, lv_part_t part);
#include "lv_style_props.inc"
#undef LV_STYLE_PROP_DEF

void lv_obj_set_style_pad_all(lv_obj_t* obj, int32_t value, lv_style_selector_t selector);
void lv_obj_set_style_pad_hor(lv_obj_t* obj, int32_t value, lv_style_selector_t selector);
void lv_obj_set_style_pad_ver(lv_obj_t* obj, int32_t value, lv_style_selector_t selector);
void lv_obj_set_style_pad_gap(lv_obj_t* obj, int32_t value, lv_style_selector_t selector);
void lv_obj_set_style_margin_all(lv_obj_t* obj, int32_t value, lv_style_selector_t selector);
void lv_obj_set_style_margin_hor(lv_obj_t* obj, int32_t value, lv_style_selector_t selector);
void lv_obj_set_style_margin_ver(lv_obj_t* obj, int32_t value, lv_style_selector_t selector);
void lv_obj_set_style_size(lv_obj_t* obj,
                           int32_t width,
                           int32_t height,
                           lv_style_selector_t selector);
// The opacity of the part multiplied by the opacities of its parents.
lv_opa_t lv_obj_get_style_opa_recursive(const lv_obj_t* obj, lv_part_t part);

#ifdef __cplusplus
}
#endif
