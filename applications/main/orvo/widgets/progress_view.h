#pragma once

// The cycle progress on the front display: "DONE", a tick and "done/total"
// above a bar of segments. Each new value grows the done part by one
// segment; while cycles remain, the next segment blinks. All calls need the
// GUI lock.

#include <stdint.h>

#include "services/gui/modules/label.h"
#include "services/gui/modules/widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    Label* progress_label;  // "done/total"
    Widget* done_bar;       // red gradient, the cycles done
    Widget* next_bar;       // grey, the cycle under way
    Widget* slider;         // the one-pixel mark between them
} ProgressView;

// Name "widget-progress-view", base the widget class, 100% x 100%.
extern const lv_obj_class_t progress_view_lvgl_class;

ProgressView* progress_view_alloc(Widget* parent);
void progress_view_free(ProgressView* progress_view);
// `done` above `total` stops the system.
void progress_view_set_progress(ProgressView* progress_view, uint32_t done, uint32_t total);

#ifdef __cplusplus
}
#endif
