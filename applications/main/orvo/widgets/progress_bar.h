#pragma once

// The one-pixel progress bar along the front display's bottom: a trough
// with the preset's fill animation slid in from the left as far as the
// value goes. Every value replays the animation's one-second shimmer. All
// calls need the GUI lock.

#include <stdint.h>

#include "main/orvo/orvo_presets.h"
#include "services/gui/modules/anim_image.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    AnimImage* bar;
    int32_t prev_offset;  // pixels of the bar left unfilled; INT32_MIN before the first value
} ProgressBar;

// Name "widget-progress-bar", base the widget class, 70 x 1 at (1, 15).
extern const lv_obj_class_t progress_bar_lvgl_class;

ProgressBar* progress_bar_alloc(Widget* parent);
void progress_bar_free(ProgressBar* progress_bar);
Widget* progress_bar_get_base(ProgressBar* progress_bar);
// Loads the fill animation, stopped, and colours the trough.
void progress_bar_set_preset(ProgressBar* progress_bar, const ProgressBarPreset* preset);
// `value` from 0 (empty) to 1 (full).
void progress_bar_set_value(ProgressBar* progress_bar, float value);

#ifdef __cplusplus
}
#endif
