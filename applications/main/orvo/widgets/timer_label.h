#pragma once

// The remaining time on the front display: minutes and seconds (or hours
// and minutes with a smaller seconds field beside them) above "LEFT". At 0
// the whole label blinks three times. All calls need the GUI lock.

#include <stdint.h>

#include "services/gui/modules/flex_layout.h"
#include "services/gui/modules/label.h"
#include "services/gui/modules/widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    FlexLayout* top_layout;  // main_label and seconds_label
    Label* main_label;
    Label* seconds_label;  // shown from one hour on
    Label* bottom_label;
} TimerLabel;

// Name "widget-timer-label", base the widget class, content x content.
extern const lv_obj_class_t timer_label_lvgl_class;

TimerLabel* timer_label_alloc(Widget* parent);
void timer_label_free(TimerLabel* timer_label);
Widget* timer_label_get_base(TimerLabel* timer_label);
void timer_label_set_time(TimerLabel* timer_label, uint32_t time_s);

#ifdef __cplusplus
}
#endif
