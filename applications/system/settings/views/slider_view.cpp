/*
 * Implements SliderView as an LVGL widget class: a bar, a text row of left arrow, value label and
 * right arrow, and optional images chosen by level. The view keeps its own minimum, maximum, step
 * and value and mirrors them into the bar, label, arrows and images through redraw, which the
 * value, range, suffix and image setters call. Short Up and Down presses step the value, clamped
 * to the range, redraw, then report the new value to the callback. The suffix text and the level
 * image array are heap copies owned by the view and released in the destructor when the object is
 * deleted.
 */
#include "slider_view.h"

#include <algorithm>

#include "services/gui/modules/list_common.h"
#include "tovi/core/check.h"

namespace {

using gui_list::create;

// Relies on the object LVGL allocates for slider_view_lvgl_class being the SliderView itself,
// sized by sizeof(SliderView), with base.obj at its start.
SliderView* slider_of(lv_obj_t* obj) {
    return reinterpret_cast<SliderView*>(obj);
}

void set_disabled(lv_obj_t* obj, bool disabled) {
    if(disabled)
        lv_obj_add_state(obj, LV_STATE_DISABLED);
    else
        lv_obj_remove_state(obj, LV_STATE_DISABLED);
}

void set_hidden(lv_obj_t* obj, bool hidden) {
    if(hidden)
        lv_obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);
    else
        lv_obj_remove_flag(obj, LV_OBJ_FLAG_HIDDEN);
}

// The first image in insertion order whose level the value reaches. The
// caller adds them from the highest level down, so this is the highest one
// reached.
lv_obj_t* image_for(const SliderView* slider) {
    // Example: images added for level 1 and then level 0; a value of 35 matches level 1 first,
    // while 0 skips it and matches level 0.
    for(size_t i = 0; i < slider->level_image_count; i++) {
        const SliderViewLevelImage& entry = slider->level_images[i];
        if(entry.level <= slider->value) return entry.image;
    }
    // No image is shown when the value is below every level, or when none were added.
    return nullptr;
}

// Call after any change to value, range, suffix or images, or the display falls out of step with
// the stored state.
void redraw(SliderView* slider) {
    lv_bar_set_value(slider->bar, slider->value, LV_ANIM_OFF);
    // Widened to long to match the %ld format whatever the width of int32_t.
    const long value = slider->value;
    if(slider->suffix)
        lv_label_set_text_fmt(slider->value_label, "%ld%s", value, slider->suffix);
    else
        lv_label_set_text_fmt(slider->value_label, "%ld", value);
    // Each arrow is dimmed at its end of the range; when minimum equals maximum both are.
    set_disabled(slider->left_arrow_label, slider->value <= slider->min_value);
    set_disabled(slider->right_arrow_label, slider->value >= slider->max_value);
    slider->active_image = image_for(slider);
    for(size_t i = 0; i < slider->level_image_count; i++) {
        lv_obj_t* image = slider->level_images[i].image;
        // Every other image is hidden, so at most one is visible at a time.
        set_hidden(image, image != slider->active_image);
    }
}

// Steps are not assumed to divide the range: a step that would pass an end
// stops on it.
bool step_value(SliderView* slider, InputKey key) {
    // 64-bit arithmetic, so value plus step cannot overflow int32_t near its limits; e.g. value
    // 95, step 10, maximum 100 gives min(105, 100) = 100.
    const int64_t value = slider->value;
    if(key == InputKeyUp && value < slider->max_value) {
        slider->value =
            static_cast<int32_t>(std::min<int64_t>(value + slider->step, slider->max_value));
    } else if(key == InputKeyDown && value > slider->min_value) {
        slider->value =
            static_cast<int32_t>(std::max<int64_t>(value - slider->step, slider->min_value));
    } else {
        // At an end of the range nothing changes and false is returned, so there is no redraw and
        // no callback.
        return false;
    }
    return true;
}

bool slider_input(Widget* widget, const InputEvent* event) {
    // Long and repeat presses are not consumed, nor are keys other than Up and Down.
    if(event->type != InputTypeShort) return false;
    if(event->key != InputKeyUp && event->key != InputKeyDown) return false;
    SliderView* slider = slider_of(&widget->obj);
    // The callback fires only when the value actually changed, after the view already shows the
    // new value.
    if(step_value(slider, event->key)) {
        redraw(slider);
        if(slider->callback) slider->callback(slider->value, slider->context);
    }
    // Up and Down are consumed even at an end of the range, so the press goes no further.
    return true;
}

void slider_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    SliderView* slider = slider_of(obj);
    // Not scrollable, so Up and Down only ever change the value.
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    slider->bar = create(&slider_view_bar_lvgl_class, obj);
    lv_obj_t* text = create(&slider_view_text_container_lvgl_class, obj);
    lv_obj_set_layout(text, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(text, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(text, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    lv_obj_remove_flag(text, LV_OBJ_FLAG_SCROLLABLE);
    // White on both displays; the arrows' disabled style dims them.
    lv_obj_set_style_text_color(text, lv_color_white(), LV_PART_MAIN);
    slider->left_arrow_label = create(&slider_view_arrow_lvgl_class, text);
    lv_label_set_text(slider->left_arrow_label, "<");
    slider->value_label = lv_label_create(text);
    slider->right_arrow_label = create(&slider_view_arrow_lvgl_class, text);
    lv_label_set_text(slider->right_arrow_label, ">");
    // Range and value start from the bar's own defaults until the setters change them; the step
    // starts at 1.
    slider->min_value = lv_bar_get_min_value(slider->bar);
    slider->max_value = lv_bar_get_max_value(slider->bar);
    slider->step = 1;
    slider->value = lv_bar_get_value(slider->bar);
}

void slider_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    SliderView* slider = slider_of(obj);
    // Only the heap array is freed here; the image objects are children of the view and are
    // deleted with it.
    lv_free(slider->level_images);
    slider->level_images = nullptr;
    slider->level_image_count = 0;
    lv_free(slider->suffix);
    slider->suffix = nullptr;
}

// A solid white fill by default; slider_view_set_bar_gradient overrides it.
void bar_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    lv_obj_set_style_bg_opa(obj, LV_OPA_COVER, LV_PART_INDICATOR);
    lv_obj_set_style_bg_color(obj, lv_color_white(), LV_PART_INDICATOR);
}

}  // namespace

extern "C" {

// The view fills its parent in both directions.
const lv_obj_class_t slider_view_lvgl_class = widget_make_class(&widget_lvgl_class,
                                                                slider_constructor,
                                                                slider_destructor,
                                                                "widget-slider-view",
                                                                LV_PCT(100),
                                                                LV_PCT(100),
                                                                sizeof(SliderView));
// The back theme gives the bar its height; on the front it fills the view.
const lv_obj_class_t slider_view_bar_lvgl_class = widget_make_class(&lv_bar_class,
                                                                    bar_constructor,
                                                                    nullptr,
                                                                    "slider-view-bar",
                                                                    LV_PCT(100),
                                                                    LV_PCT(100),
                                                                    sizeof(lv_bar_t));
const lv_obj_class_t slider_view_image_lvgl_class = widget_make_class(&lv_image_class,
                                                                      nullptr,
                                                                      nullptr,
                                                                      "slider-view-image",
                                                                      LV_SIZE_CONTENT,
                                                                      LV_SIZE_CONTENT,
                                                                      sizeof(lv_image_t));
const lv_obj_class_t slider_view_text_container_lvgl_class =
    widget_make_class(&lv_obj_class,
                      nullptr,
                      nullptr,
                      "slider-view-text-container",
                      LV_SIZE_CONTENT,
                      LV_SIZE_CONTENT,
                      sizeof(lv_obj_t));
// The arrows are labels, so the constructor can set their text directly.
const lv_obj_class_t slider_view_arrow_lvgl_class = widget_make_class(&lv_label_class,
                                                                      nullptr,
                                                                      nullptr,
                                                                      "slider-view-arrow",
                                                                      LV_SIZE_CONTENT,
                                                                      LV_SIZE_CONTENT,
                                                                      sizeof(lv_label_t));

SliderView* slider_view_alloc(Widget* parent) {
    // widget_create_obj runs slider_constructor, so the bar and labels exist before the radius is
    // copied below.
    SliderView* slider = slider_of(widget_create_obj(&slider_view_lvgl_class, parent));
    // The themed bar's corners, on the filled part too.
    lv_obj_set_style_radius(slider->bar, lv_obj_get_style_radius(slider->bar, LV_PART_MAIN),
                            LV_PART_INDICATOR);
    // Keys reach slider_input only through this feed callback.
    widget_set_input_feed_callback(&slider->base, slider_input);
    // The first redraw puts the default value on the label and hides all images.
    redraw(slider);
    return slider;
}

void slider_view_free(SliderView* slider) {
    tovi_check(slider);
    // Deleting the object runs slider_destructor and deletes the bar, text row and images with it.
    lv_obj_delete(&slider->base.obj);
}

Widget* slider_view_get_base(SliderView* slider) {
    tovi_check(slider);
    return &slider->base;
}

void slider_view_set_range(SliderView* slider, int32_t min, int32_t max) {
    tovi_check(slider);
    // An inverted range crashes rather than being swapped or clamped.
    if(max < min) tovi_crash("SliderView: range maximum below its minimum");
    slider->min_value = min;
    slider->max_value = max;
    lv_bar_set_range(slider->bar, min, max);
    // The current value is pulled into the new range; e.g. 150 becomes 100 for a range of 0 to
    // 100.
    slider->value = std::clamp(slider->value, min, max);
    redraw(slider);
}

void slider_view_set_step(SliderView* slider, int32_t step) {
    tovi_check(slider);
    if(step <= 0) tovi_crash("SliderView: step must be above 0");
    // No redraw, since the step only affects the next key press; the current value is not snapped
    // to the new step.
    slider->step = step;
}

void slider_view_set_value(SliderView* slider, int32_t value) {
    tovi_check(slider);
    // Out-of-range values are clamped, not rejected, and no callback runs, so values set this way
    // are not reported.
    slider->value = std::clamp(value, slider->min_value, slider->max_value);
    redraw(slider);
}

int32_t slider_view_get_value(const SliderView* slider) {
    tovi_check(slider);
    return slider->value;
}

void slider_view_set_suffix(SliderView* slider, const char* suffix) {
    tovi_check(slider);
    lv_free(slider->suffix);
    // The text is copied, so the caller's string need not outlive the call; null removes the
    // suffix.
    slider->suffix = suffix ? lv_strdup(suffix) : nullptr;
    redraw(slider);
}

void slider_view_set_bar_gradient(SliderView* slider, Color start, Color end) {
    tovi_check(slider);
    lv_obj_t* bar = slider->bar;
    // Colour fields are passed in LVGL's red, green, blue order; the gradient runs left to right
    // across the filled part.
    lv_obj_set_style_bg_color(bar, lv_color_make(start.r, start.g, start.b), LV_PART_INDICATOR);
    lv_obj_set_style_bg_grad_color(bar, lv_color_make(end.r, end.g, end.b), LV_PART_INDICATOR);
    lv_obj_set_style_bg_grad_dir(bar, LV_GRAD_DIR_HOR, LV_PART_INDICATOR);
}

void slider_view_add_level_image(SliderView* slider, int32_t level, const char* image_path) {
    tovi_check(slider);
    tovi_check(image_path);
    // Each image is a child of the view and starts hidden; redraw decides whether it shows.
    lv_obj_t* image = create(&slider_view_image_lvgl_class, &slider->base.obj);
    lv_obj_add_flag(image, LV_OBJ_FLAG_HIDDEN);
    gui_list::image_set_path(image, image_path);
    const size_t count = slider->level_image_count + 1;
    // The array grows by one entry per call and keeps insertion order, which image_for depends on.
    slider->level_images = static_cast<SliderViewLevelImage*>(
        lv_realloc(slider->level_images, count * sizeof(SliderViewLevelImage)));
    slider->level_images[count - 1] = {level, image};
    slider->level_image_count = count;
    redraw(slider);
}

void slider_view_set_callback(SliderView* slider, SliderViewCallback callback, void* context) {
    tovi_check(slider);
    // The callback and its context are replaced together; a null callback stops reports.
    slider->callback = callback;
    slider->context = context;
}

}  // extern "C"
