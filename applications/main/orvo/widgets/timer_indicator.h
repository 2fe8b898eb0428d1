#pragma once

// The work/rest indicator on the front display: an animated image playing
// the label of the timer's state. Going from the open-ended label to the
// countdown label plays the transition while the widget narrows. All calls
// need the GUI lock.

#include <stdint.h>

#include "main/orvo/orvo_presets.h"
#include "services/gui/modules/anim_image.h"

#ifdef __cplusplus
extern "C" {
#endif

// The transition's width change and length.
typedef struct {
    int32_t start_width;
    int32_t end_width;
    uint32_t duration_ms;
} TimerTransitionPreset;

extern const TimerTransitionPreset timer_indicator_transition_presets[TimerIndicatorTransitionMax];

typedef struct {
    AnimImage base;
    TimerIndicatorAnimSources sources;
    TimerIndicatorState state;  // TimerIndicatorStateMax until the first change
} TimerIndicator;

// Name "widget-timer-indicator", base the animated image's class.
extern const lv_obj_class_t timer_indicator_lvgl_class;

TimerIndicator* timer_indicator_alloc(Widget* parent);
void timer_indicator_free(TimerIndicator* indicator);
// The widget itself, for the scenes to stop and start it.
AnimImage* timer_indicator_get_anim_image(TimerIndicator* indicator);
// Copied; the paths must outlive the widget.
void timer_indicator_set_anim_sources(TimerIndicator* indicator,
                                      const TimerIndicatorAnimSources* sources);
// States above TimerIndicatorStateRestBig, or a state without a source,
// stop the system.
void timer_indicator_set_state(TimerIndicator* indicator, TimerIndicatorState state);

#ifdef __cplusplus
}
#endif
