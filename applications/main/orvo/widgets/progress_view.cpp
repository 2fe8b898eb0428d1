/*
 * Builds a full-size column with a top row of "DONE", a tick image and a done/total label, and
 * below it a bar row. The bar row holds a done bar, a one-pixel slider, a next bar, and a filler
 * that takes the rest. progress_view_set_progress updates the label and animates the bar row. A
 * custom grow callback widens the done bar by one segment, from the old end to the new end, while
 * the next bar shrinks so its right end stays put. While work remains the next bar blinks between
 * grey and the filler colour; on the last segment the blink stops and the bar stays plain grey.
 */
#include "progress_view.h"

#include <algorithm>

#include "lvgl_fonts.h"
#include "main/orvo/orvo_presets.h"
#include "services/gui/modules/flex_layout.h"
#include "services/gui/modules/image.h"
#include "tovi/core/check.h"

namespace {

constexpr const char* kTickPath = ORVO_ASSETS_PATH "images/tick_red_6x5.bin";
// The bars are 4 high inside a 6-high row; the slider fills all 6.
constexpr int32_t kBarRowHeight = 6;
constexpr int32_t kBarHeight = 4;
// The done bar's gradient runs from this dark red on its left to a bright red on its right.
constexpr uint32_t kDoneFrom = 0x910000;
constexpr uint32_t kNext = 0x6F6F6F;
constexpr uint32_t kFiller = 0x333333;
constexpr uint32_t kSlider = 0xFF7778;
constexpr uint32_t kGrowMs = 500;
constexpr uint32_t kGrowDelayMs = 500;
constexpr uint32_t kBlinkMs = 1000;
constexpr uint32_t kBlinkDelayMs = 700;
// The grow curve overshoots a little less on the last segment.
constexpr int16_t kGrowBezier[4] = {378, 0, 307, 1822};
constexpr int16_t kLastGrowBezier[4] = {378, 0, 307, 1433};

ProgressView* as_progress_view(lv_obj_t* obj) {
    return reinterpret_cast<ProgressView*>(obj);
}

// A solid block of the given size; either side may be an LV_PCT value.
Widget* bar(Widget* row, int32_t width, int32_t height, uint32_t color) {
    Widget* w = widget_alloc(row);
    lv_obj_set_size(&w->obj, width, height);
    lv_obj_set_style_bg_opa(&w->obj, LV_OPA_COVER, LV_PART_MAIN);
    lv_obj_set_style_bg_color(&w->obj, lv_color_hex(color), LV_PART_MAIN);
    return w;
}

FlexLayout* row(Widget* parent, int32_t spacing) {
    FlexLayout* layout = flex_layout_alloc(parent, FlexLayoutTypeRow);
    lv_obj_set_size(&flex_layout_get_base(layout)->obj, LV_PCT(100), LV_SIZE_CONTENT);
    flex_layout_set_spacing(layout, spacing);
    flex_layout_set_align(layout, FlexLayoutAlignStart, FlexLayoutAlignCenter,
                          FlexLayoutAlignCenter);
    return layout;
}

void progress_view_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    ProgressView* pv = as_progress_view(obj);
    lv_obj_set_layout(obj, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_COLUMN);
    widget_set_padding(&pv->base, 2, 2, 1, 1);
    lv_obj_set_style_pad_row(obj, 1, LV_PART_MAIN);

    FlexLayout* top = row(&pv->base, 2);
    Widget* top_base = flex_layout_get_base(top);
    Label* done = label_alloc(top_base);
    lv_obj_set_height(&done->base.obj, LV_SIZE_CONTENT);
    lv_obj_set_style_text_color(&done->base.obj, lv_color_white(), LV_PART_MAIN);
    label_set_text(done, "DONE");
    // DONE takes the spare width, pushing the tick and the count to the right end.
    flex_layout_set_child_widget_grow(top, &done->base, 1);
    Image* tick = image_alloc(top_base);
    lv_obj_set_height(&tick->base.obj, LV_SIZE_CONTENT);
    image_set_source(tick, kTickPath);
    pv->progress_label = label_alloc(top_base);
    lv_obj_t* progress = &pv->progress_label->base.obj;
    lv_obj_set_height(progress, LV_SIZE_CONTENT);
    lv_obj_set_style_text_color(progress, lv_color_white(), LV_PART_MAIN);
    lv_obj_set_style_text_font(progress, &lv_font_somybmp_7, LV_PART_MAIN);
    // The negative right margin lets the count reach one pixel further right.
    lv_obj_set_style_margin_right(progress, -1, LV_PART_MAIN);

    FlexLayout* bars = row(&pv->base, 0);
    Widget* bars_base = flex_layout_get_base(bars);
    lv_obj_set_height(&bars_base->obj, kBarRowHeight);
    // Every bar but the slider starts at zero width until the first progress.
    pv->done_bar = bar(bars_base, 0, kBarHeight, kDoneFrom);
    lv_obj_set_style_bg_grad_color(&pv->done_bar->obj, lv_color_make(255, 32, 32), LV_PART_MAIN);
    lv_obj_set_style_bg_grad_dir(&pv->done_bar->obj, LV_GRAD_DIR_HOR, LV_PART_MAIN);
    // The slider is 1 wide and as tall as the row, between the done and next parts.
    pv->slider = bar(bars_base, 1, LV_PCT(100), kSlider);
    pv->next_bar = bar(bars_base, 0, kBarHeight, kNext);
    Widget* filler = bar(bars_base, 0, kBarHeight, kFiller);
    // The filler's grow takes whatever the other three bars leave.
    flex_layout_set_child_widget_grow(bars, filler, 1);
}

// The bar row is reached through the done bar's parent, since only the bars are stored.
lv_obj_t* bar_row(ProgressView* pv) {
    return lv_obj_get_parent(&pv->done_bar->obj);
}

// The value runs over the done part's right end; the next segment's right
// end stays where it is meanwhile.
void grow(lv_anim_t* a, int32_t value) {
    // The animated var is the whole view, cast back here.
    ProgressView* pv = as_progress_view(static_cast<lv_obj_t*>(a->var));
    // One pixel of the value goes to the slider, so the done width is value - 1, at least 0.
    const int32_t done_width = value - 1;
    lv_obj_set_width(&pv->done_bar->obj, std::max(done_width, int32_t{0}));
    // Example: start 20, end 30: at value 25 the done bar is 24 and the next bar is 60 - 24 - 20 =
    // 16, so done, slider and next end at 41 for every value. At full width the next bar is left
    // alone.
    if(a->end_value < lv_obj_get_content_width(bar_row(pv)))
        lv_obj_set_width(&pv->next_bar->obj, 2 * a->end_value - done_width - a->start_value);
}

// Level 0 gives the filler colour, 255 the plain next grey.
void blink(void* var, int32_t value) {
    lv_obj_set_style_bg_color(
        static_cast<lv_obj_t*>(var),
        lv_color_mix(lv_color_hex(kNext), lv_color_hex(kFiller), static_cast<uint8_t>(value)),
        LV_PART_MAIN);
}

// Started again on each update; lv_anim_start deletes any animation with the same var and exec
// callback first.
void start_blink(ProgressView* pv) {
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, &pv->next_bar->obj);
    lv_anim_set_exec_cb(&a, blink);
    lv_anim_set_values(&a, 0, 255);
    lv_anim_set_duration(&a, kBlinkMs);
    lv_anim_set_playback_duration(&a, kBlinkMs);
    lv_anim_set_delay(&a, kBlinkDelayMs);
    lv_anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    lv_anim_set_path_cb(&a, lv_anim_path_ease_in_out);
    lv_anim_start(&a);
}

}  // namespace

extern "C" {

const lv_obj_class_t progress_view_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = progress_view_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-progress-view",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(ProgressView),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

ProgressView* progress_view_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&progress_view_lvgl_class, parent);
    auto* pv = as_progress_view(obj);
    widget_set_scrollbar_mode(&pv->base, WidgetScrollBarModeOff);
    return pv;
}

void progress_view_free(ProgressView* progress_view) {
    tovi_check(progress_view);
    lv_obj_delete(&progress_view->base.obj);
}

void progress_view_set_progress(ProgressView* progress_view, uint32_t done, uint32_t total) {
    tovi_check(progress_view);
    // done above total is refused; total 0 sets segment and end to 0.
    tovi_check(done <= total);
    label_set_text_fmt(progress_view->progress_label, "%lu/%lu", static_cast<unsigned long>(done),
                       static_cast<unsigned long>(total));
    lv_obj_t* obj = &progress_view->base.obj;
    lv_obj_update_layout(obj);

    // 64 bits keep done * width from overflowing.
    const auto width = static_cast<int64_t>(lv_obj_get_content_width(bar_row(progress_view)));
    // Example: width 60, total 4, done 3 give segment 15 and end 45, so the grow runs from 30 to
    // 45.
    const int32_t segment = total ? static_cast<int32_t>(width / total) : 0;
    const int32_t end = total ? static_cast<int32_t>(done * width / total) : 0;
    // When done equals total, end equals the full width, so grow never resizes the next bar.
    const bool last = done == total;
    const int16_t* curve = last ? kLastGrowBezier : kGrowBezier;
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, obj);
    lv_anim_set_custom_exec_cb(&a, grow);
    // Starts one segment back, so each call grows the latest segment from its start.
    lv_anim_set_values(&a, end - segment, end);
    lv_anim_set_duration(&a, kGrowMs);
    lv_anim_set_delay(&a, kGrowDelayMs);
    lv_anim_set_path_cb(&a, lv_anim_path_custom_bezier3);
    lv_anim_set_bezier3_param(&a, curve[0], curve[1], curve[2], curve[3]);
    // A custom exec callback replaces nothing by itself: the last grow goes.
    lv_anim_delete(obj, nullptr);
    // The curve is chosen above: the last segment overshoots less.
    lv_anim_start(&a);

    lv_obj_t* next = &progress_view->next_bar->obj;
    if(last) {
        // Deletes only the blink and sets the plain grey, since the blink may have stopped midway.
        lv_anim_delete(next, blink);
        lv_obj_set_style_bg_color(next, lv_color_hex(kNext), LV_PART_MAIN);
    } else {
        start_blink(progress_view);
    }
}

}  // extern "C"
