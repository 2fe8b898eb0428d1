/*
 * Builds the battery indicator as a flex column. The column holds the outline image, with a 0..100
 * bar inside it, a charging mark inside the bar and an error mark over the outline, and a
 * percentage label below. The setters only change the bar value, the label text and hidden flags,
 * so they can be called in any order after creation.
 */
#include "battery_status_indicator.h"

#include "status_indicator.h"
#include "tovi/core/check.h"

namespace {

// These are full paths because they go straight to lv_image_set_src rather than through
// status_indicator_add_icon, which adds the directory itself.
constexpr char kOutline[] = STATUS_BAR_IMAGES_PATH "battery_8x18.bin";
constexpr char kCharging[] = STATUS_BAR_IMAGES_PATH "battery_charging_4x7.bin";
constexpr char kError[] = STATUS_BAR_IMAGES_PATH "battery_error_2x9.bin";

BatteryStatusIndicator* as_indicator(lv_obj_t* obj) {
    return reinterpret_cast<BatteryStatusIndicator*>(obj);
}

// Creates an image in `parent` from `path` and centres it there, so each mark sits on top of the
// bar or the outline.
lv_obj_t* add_centred_image(lv_obj_t* parent, const char* path) {
    lv_obj_t* image = lv_image_create(parent);
    lv_image_set_src(image, path);
    lv_obj_align(image, LV_ALIGN_CENTER, 0, 0);
    return image;
}

void battery_status_indicator_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    BatteryStatusIndicator* indicator = as_indicator(obj);
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_flex_align(obj, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);

    // The outline is the bar's parent, so the bar's 100% size is the size of the outline image.
    lv_obj_t* outline = lv_image_create(obj);
    lv_image_set_src(outline, kOutline);

    // The bar fills the outline; its padding keeps the charge inside the
    // outline's walls.
    lv_obj_t* bar = lv_bar_create(outline);
    lv_obj_set_size(bar, LV_PCT(100), LV_PCT(100));
    lv_bar_set_range(bar, 0, 100);
    // The main part is transparent, so only the outline image shows around the fill. Both parts
    // get square corners.
    lv_obj_set_style_bg_opa(bar, LV_OPA_TRANSP, LV_PART_MAIN);
    lv_obj_set_style_radius(bar, 0, LV_PART_MAIN);
    lv_obj_set_style_pad_top(bar, 3, LV_PART_MAIN);
    lv_obj_set_style_pad_bottom(bar, 2, LV_PART_MAIN);
    lv_obj_set_style_pad_left(bar, 2, LV_PART_MAIN);
    lv_obj_set_style_pad_right(bar, 2, LV_PART_MAIN);
    lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_INDICATOR);
    lv_obj_set_style_radius(bar, 0, LV_PART_INDICATOR);
    indicator->charge_level_bar = bar;

    // The charging mark is a child of the bar, so hiding the bar in the error state hides this
    // mark too, whatever the charging state.
    indicator->is_charging_state_image = add_centred_image(bar, kCharging);
    lv_obj_add_flag(indicator->is_charging_state_image, LV_OBJ_FLAG_HIDDEN);
    indicator->is_error_state_image = add_centred_image(outline, kError);
    lv_obj_add_flag(indicator->is_error_state_image, LV_OBJ_FLAG_HIDDEN);

    // The label is added after the outline, so the flex column places it below the outline.
    Label* label = label_alloc(&indicator->base);
    lv_obj_t* label_obj = &label_get_base(label)->obj;
    lv_obj_set_style_margin_top(label_obj, 1, LV_PART_MAIN);
    lv_obj_set_style_pad_left(label_obj, 1, LV_PART_MAIN);
    lv_obj_set_style_text_font(label_obj, lv_theme_get_font_small(obj), LV_PART_MAIN);
    lv_obj_set_style_text_color(label_obj, lv_color_white(), LV_PART_MAIN);
    indicator->charge_level_label = label;
}

void set_hidden(lv_obj_t* obj, bool hidden) {
    if(hidden)
        lv_obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);
    else
        lv_obj_remove_flag(obj, LV_OBJ_FLAG_HIDDEN);
}

}  // namespace

extern "C" {

const lv_obj_class_t battery_status_indicator_lvgl_class =
    status_indicator_class("widget-battery-status-indicator",
                           sizeof(BatteryStatusIndicator),
                           battery_status_indicator_constructor);

BatteryStatusIndicator* battery_status_indicator_alloc(Widget* parent) {
    return status_indicator_create<BatteryStatusIndicator>(&battery_status_indicator_lvgl_class,
                                                           parent);
}

Widget* battery_status_indicator_get_base(BatteryStatusIndicator* indicator) {
    tovi_check(indicator);
    return &indicator->base;
}

void battery_status_indicator_set_charge_amount(BatteryStatusIndicator* indicator, uint8_t charge) {
    tovi_check(indicator);
    // A value above 100 stops the system instead of being clamped. The label shows the bare
    // number: 57 becomes "57".
    tovi_check(charge <= 100);
    lv_bar_set_value(indicator->charge_level_bar, charge, LV_ANIM_OFF);
    label_set_text_fmt(indicator->charge_level_label, "%u", static_cast<unsigned>(charge));
}

void battery_status_indicator_set_charging_state(BatteryStatusIndicator* indicator, bool charging) {
    tovi_check(indicator);
    set_hidden(indicator->is_charging_state_image, !charging);
}

void battery_status_indicator_set_error_state(BatteryStatusIndicator* indicator, bool error) {
    tovi_check(indicator);
    // During an error the label keeps its last percentage. Clearing the error shows the bar again
    // with its last value.
    set_hidden(indicator->charge_level_bar, error);
    set_hidden(indicator->is_error_state_image, !error);
}

}  // extern "C"
