/*
 * Builds the front display's remaining-time label: a column with a row of main and seconds labels
 * above "LEFT". set_time formats the text, chooses the main font by size of value, and shows the
 * seconds label only from one hour on. It also drives a blink animation on the whole widget's
 * opacity. The blink starts when the time reaches zero and is cancelled, with full opacity
 * restored, for any other value.
 */
#include "timer_label.h"

#include <initializer_list>

#include "lvgl_fonts.h"
#include "tovi/core/check.h"

namespace {

constexpr uint32_t kHour = 3600;
// From ten hours on the hours need two digits, and the condensed font is used to fit them.
constexpr uint32_t kTenHours = 36000;
// Each blink fades out over 166 ms and back over the same time. The 500 ms delay comes only before
// the first fade, and kBlinkCount is passed as the repeat count.
constexpr uint32_t kBlinkMs = 166;
constexpr uint32_t kBlinkDelayMs = 500;
constexpr uint32_t kBlinkCount = 3;

TimerLabel* as_timer_label(lv_obj_t* obj) {
    return reinterpret_cast<TimerLabel*>(obj);
}

// Labels made in a row layout stretch to its height; these keep their text's.
Label* content_label(Widget* parent) {
    Label* label = label_alloc(parent);
    lv_obj_set_size(&label->base.obj, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    return label;
}

void timer_label_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    TimerLabel* tl = as_timer_label(obj);
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_flex_align(obj, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);

    tl->top_layout = flex_layout_alloc(&tl->base, FlexLayoutTypeRow);
    Widget* top = flex_layout_get_base(tl->top_layout);
    lv_obj_set_size(&top->obj, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    flex_layout_set_spacing(tl->top_layout, 1);
    // Aligning the row's items to the end of the cross axis lines the smaller seconds digits up
    // with the bottom of the main digits.
    flex_layout_set_align(tl->top_layout, FlexLayoutAlignStart, FlexLayoutAlignEnd,
                          FlexLayoutAlignEnd);

    tl->main_label = content_label(top);
    tl->seconds_label = content_label(top);
    for(Label* label : {tl->main_label, tl->seconds_label})
        lv_obj_set_style_text_color(&label->base.obj, lv_color_white(), LV_PART_MAIN);
    lv_obj_set_style_text_font(&tl->main_label->base.obj, &lv_font_ark_numerals_regular_10,
                               LV_PART_MAIN);
    lv_obj_set_style_text_font(&tl->seconds_label->base.obj, &lv_font_ark_numerals_small_10,
                               LV_PART_MAIN);
    // Stays hidden until set_time receives at least an hour.
    widget_set_visible(&tl->seconds_label->base, false);

    tl->bottom_label = content_label(&tl->base);
    label_set_text(tl->bottom_label, "LEFT");
}

// Besides setting opacity, this callback's address identifies the blink for lv_anim_get and
// lv_anim_delete.
void set_opacity(void* var, int32_t value) {
    lv_obj_set_style_opa(static_cast<lv_obj_t*>(var), static_cast<lv_opa_t>(value), LV_PART_MAIN);
}

void blink(TimerLabel* tl) {
    lv_anim_t a;
    lv_anim_init(&a);
    // The animation targets the whole widget, so the digits and "LEFT" blink together.
    lv_anim_set_var(&a, &tl->base.obj);
    lv_anim_set_exec_cb(&a, set_opacity);
    lv_anim_set_values(&a, LV_OPA_COVER, LV_OPA_TRANSP);
    lv_anim_set_duration(&a, kBlinkMs);
    // The playback fades the label back in, so each cycle ends fully opaque.
    lv_anim_set_playback_duration(&a, kBlinkMs);
    lv_anim_set_delay(&a, kBlinkDelayMs);
    lv_anim_set_repeat_count(&a, kBlinkCount);
    lv_anim_start(&a);
}

}  // namespace

extern "C" {

const lv_obj_class_t timer_label_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = timer_label_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-timer-label",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(TimerLabel),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_TRUE,
};

TimerLabel* timer_label_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&timer_label_lvgl_class, parent);
    auto* tl = as_timer_label(obj);
    widget_set_scrollbar_mode(&tl->base, WidgetScrollBarModeOff);
    return tl;
}

void timer_label_free(TimerLabel* timer_label) {
    tovi_check(timer_label);
    lv_obj_delete(&timer_label->base.obj);
}

Widget* timer_label_get_base(TimerLabel* timer_label) {
    tovi_check(timer_label);
    return &timer_label->base;
}

// Examples: 754 s gives "12:34" with seconds hidden. 3725 s gives main "1:02" in the regular font
// and seconds "05". 40000 s gives main "11:06" in the condensed font and seconds "40".
void timer_label_set_time(TimerLabel* timer_label, uint32_t time_s) {
    tovi_check(timer_label);
    const unsigned long hours = time_s / kHour;
    const unsigned long minutes = time_s / 60 % 60;
    const unsigned long seconds = time_s % 60;
    lv_obj_t* main_obj = &timer_label->main_label->base.obj;
    if(time_s < kHour) {
        label_set_text_fmt(timer_label->main_label, "%02lu:%02lu", time_s / 60ul, seconds);
        // The font is set on every call because an earlier value of ten hours or more may have
        // left the condensed font.
        lv_obj_set_style_text_font(main_obj, &lv_font_ark_numerals_regular_10, LV_PART_MAIN);
        widget_set_visible(&timer_label->seconds_label->base, false);
    } else {
        label_set_text_fmt(timer_label->main_label, "%lu:%02lu", hours, minutes);
        lv_obj_set_style_text_font(main_obj,
                                   time_s < kTenHours ? &lv_font_ark_numerals_regular_10
                                                      : &lv_font_ark_numerals_condensed_10,
                                   LV_PART_MAIN);
        label_set_text_fmt(timer_label->seconds_label, "%02lu", seconds);
        widget_set_visible(&timer_label->seconds_label->base, true);
    }

    lv_obj_t* obj = &timer_label->base.obj;
    if(time_s == 0) {
        // Once per reaching 0: a repeated 0 does not restart the blink.
        if(lv_anim_get(obj, set_opacity) == nullptr) blink(timer_label);
    } else {
        // If the blink is stopped partway through a fade, the widget is left faded, so full
        // opacity is set back explicitly.
        lv_anim_delete(obj, set_opacity);
        lv_obj_set_style_opa(obj, LV_OPA_COVER, LV_PART_MAIN);
    }
}

}  // extern "C"
