#pragma once

// The settings application's slider: a bar filled up to the value, the value
// between two arrows ("<" and ">", each drawn disabled at its end of the
// range) and an optional picture per level, such as a speaker that shows
// whether the sound is on. Up and Down (short presses) step the value within
// the range and report each change. On the front matrix the bar fills the
// whole view behind the picture and the text; on the back display it runs
// below them. All calls need the GUI lock.

#include <stddef.h>
#include <stdint.h>

#include "services/gui/modules/widget.h"
#include "toolbox/color.h"

#ifdef __cplusplus
extern "C" {
#endif

// GUI thread, under its lock: the value after an Up or Down press changed it.
typedef void (*SliderViewCallback)(int32_t value, void* context);

typedef struct {
    int32_t level;
    lv_obj_t* image;
} SliderViewLevelImage;

typedef struct SliderView {
    Widget base;
    lv_obj_t* bar;
    lv_obj_t* left_arrow_label;          // "<"
    lv_obj_t* value_label;               // the value and the suffix
    lv_obj_t* right_arrow_label;         // ">"
    lv_obj_t* active_image;              // the level image shown, or null
    SliderViewLevelImage* level_images;  // in insertion order, owned
    size_t level_image_count;
    char* suffix;  // owned, or null
    int32_t min_value;
    int32_t max_value;
    int32_t step;
    int32_t value;
    SliderViewCallback callback;  // null for none
    void* context;
} SliderView;

extern const lv_obj_class_t slider_view_lvgl_class;                 // "widget-slider-view"
extern const lv_obj_class_t slider_view_bar_lvgl_class;             // "slider-view-bar"
extern const lv_obj_class_t slider_view_image_lvgl_class;           // "slider-view-image"
extern const lv_obj_class_t slider_view_text_container_lvgl_class;  // "slider-view-text-container"
extern const lv_obj_class_t slider_view_arrow_lvgl_class;           // "slider-view-arrow"

// Range 0 to 100 (the bar's), step 1, value 0, no suffix, no callback.
SliderView* slider_view_alloc(Widget* parent);
void slider_view_free(SliderView* slider);
Widget* slider_view_get_base(SliderView* slider);

// `max` below `min` stops the system. The value is clamped into the range;
// the callback is not called.
void slider_view_set_range(SliderView* slider, int32_t min, int32_t max);
// What one press adds or takes away; 0 or less stops the system.
void slider_view_set_step(SliderView* slider, int32_t step);
// Clamped into the range; the callback is not called.
void slider_view_set_value(SliderView* slider, int32_t value);
int32_t slider_view_get_value(const SliderView* slider);
// Shown right after the value, e.g. "%"; copied; null for none.
void slider_view_set_suffix(SliderView* slider, const char* suffix);
// The filled part runs from `start` on the left to `end` on the right.
void slider_view_set_bar_gradient(SliderView* slider, Color start, Color end);
// A picture for the values from `level` up: the one shown is the first
// added whose level is at most the value, none when no level fits. A
// missing file shows the load-error placeholder.
void slider_view_add_level_image(SliderView* slider, int32_t level, const char* image_path);
void slider_view_set_callback(SliderView* slider, SliderViewCallback callback, void* context);

#ifdef __cplusplus
}
#endif
