#pragma once

// The planned intervals on the front display: "WORK" and "REST" over their
// lengths, side by side. Each column lights up once in its colour, WORK
// first and REST a second later. All calls need the GUI lock.

#include <stdint.h>

#include "services/gui/modules/label.h"
#include "services/gui/modules/widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Label* top_label;     // the interval's name, small font
    Label* bottom_label;  // its length, large font
} OverviewLabelColumn;

typedef struct {
    Widget base;
    OverviewLabelColumn columns[2];  // work, rest
} OverviewLabel;

// Name "widget-overview-label", base the widget class, 100% x 100%.
extern const lv_obj_class_t overview_label_lvgl_class;

OverviewLabel* overview_label_alloc(Widget* parent);
void overview_label_free(OverviewLabel* overview_label);
// Lengths in minutes: "25m" below an hour, "1h" for whole hours, "1:30".
void overview_label_set_intervals(OverviewLabel* overview_label,
                                  uint32_t work_time_mn,
                                  uint32_t rest_time_mn);

#ifdef __cplusplus
}
#endif
