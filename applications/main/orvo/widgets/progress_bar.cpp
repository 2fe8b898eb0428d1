/*
 * Makes a 70 x 1 trough with a solid background and one animated image child, the fill, which is
 * slid sideways to show progress. progress_bar_set_preset loads the fill and, before any value,
 * parks it outside the left edge. progress_bar_set_value moves the fill so the filled width shows
 * inside the trough and replays frames 0 to 59. Both share prev_offset, where kNoOffset means no
 * value has been set yet.
 */
#include "progress_bar.h"

#include <cmath>
#include <limits>

#include "tovi/core/check.h"

namespace {

constexpr int32_t kWidth = 70;
constexpr int32_t kHeight = 1;
constexpr int32_t kX = 1;
constexpr int32_t kY = 15;
// The shimmer: one second of the fill animation.
constexpr uint32_t kShimmerEnd = 59;
// Never a real offset, as values from 0 to 1 give offsets from the width down to 0.
constexpr int32_t kNoOffset = std::numeric_limits<int32_t>::min();

ProgressBar* as_progress_bar(lv_obj_t* obj) {
    return reinterpret_cast<ProgressBar*>(obj);
}

void progress_bar_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    ProgressBar* pb = as_progress_bar(obj);
    lv_obj_set_pos(obj, kX, kY);
    lv_obj_set_style_bg_opa(obj, LV_OPA_COVER, LV_PART_MAIN);
    // The fill hangs out to the left; nothing scrolls to it.
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    pb->bar = anim_image_alloc(&pb->base);
    // Marks the bar as having no value yet, which lets a preset park it.
    pb->prev_offset = kNoOffset;
}

// Just outside the trough's left edge but for its last column: empty.
void park_bar(ProgressBar* pb) {
    lv_obj_t* bar = &pb->bar->base.obj;
    // Updates the layout first so the just-loaded image reports its real width.
    lv_obj_update_layout(bar);
    lv_obj_set_pos(bar, kX - lv_obj_get_width(bar), 0);
}

}  // namespace

extern "C" {

const lv_obj_class_t progress_bar_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = progress_bar_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-progress-bar",
    .width_def = kWidth,
    .height_def = kHeight,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(ProgressBar),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

ProgressBar* progress_bar_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&progress_bar_lvgl_class, parent);
    auto* pb = as_progress_bar(obj);
    widget_set_scrollbar_mode(&pb->base, WidgetScrollBarModeOff);
    return pb;
}

void progress_bar_free(ProgressBar* progress_bar) {
    tovi_check(progress_bar);
    lv_obj_delete(&progress_bar->base.obj);
}

Widget* progress_bar_get_base(ProgressBar* progress_bar) {
    tovi_check(progress_bar);
    return &progress_bar->base;
}

void progress_bar_set_preset(ProgressBar* progress_bar, const ProgressBarPreset* preset) {
    tovi_check(progress_bar);
    tovi_check(preset);
    tovi_check(preset->file_path);
    anim_image_set_source(progress_bar->bar, preset->file_path);
    anim_image_stop(progress_bar->bar);
    const Color c = preset->trough_color;
    lv_obj_set_style_bg_color(&progress_bar->base.obj, lv_color_make(c.r, c.g, c.b), LV_PART_MAIN);
    // Once a value is set, its position is kept through a preset change.
    if(progress_bar->prev_offset == kNoOffset) park_bar(progress_bar);
}

void progress_bar_set_value(ProgressBar* progress_bar, float value) {
    tovi_check(progress_bar);
    lv_obj_t* obj = &progress_bar->base.obj;
    lv_obj_update_layout(obj);
    const int32_t width = lv_obj_get_width(obj);
    // Example: width 70 and value 0.5 round to 35 filled, offset 35, so the fill's left edge goes
    // to x -35.
    const auto filled = static_cast<int32_t>(std::round(value * static_cast<float>(width)));
    const int32_t offset = width - filled;
    // Moves only when the rounded offset changes.
    if(offset != progress_bar->prev_offset) {
        progress_bar->prev_offset = offset;
        lv_obj_set_x(&progress_bar->bar->base.obj, -offset);
    }
    // Replays the shimmer on every call, even when the offset stays the same.
    anim_image_set_range(progress_bar->bar, 0, kShimmerEnd, false, false);
}

}  // extern "C"
