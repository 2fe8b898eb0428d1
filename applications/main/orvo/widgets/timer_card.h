#pragma once

// The back display's timer card: "ACTIVE" between two indicators, a live
// double-size copy of the front display in a rounded black box, and the
// remaining time above "LEFT". The copy follows the front at half its
// refresh rate. It holds the "gui" record: free it before the GUI goes. All
// calls need the GUI lock.

#include <stdbool.h>
#include <stdint.h>

#include "services/gui/modules/image.h"
#include "services/gui/modules/label.h"
#include "services/gui/modules/widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    lv_display_t* display;  // the front display, whose refreshes it follows
    Image* left_image;
    Image* right_image;
    Label* top_static_text;  // "ACTIVE"
    lv_obj_t* mirror_image;  // shows mirror_image_dsc at twice the size
    Label* bottom_timer_text;
    Label* bottom_static_text;        // "LEFT"
    lv_image_dsc_t mirror_image_dsc;  // the front frame buffer as an image
    uint32_t refresh_count;           // front refreshes seen
} TimerCard;

// Name "widget-timer-card", base the widget class, full width, content high;
// the back theme's timer card style.
extern const lv_obj_class_t timer_card_lvgl_class;

TimerCard* timer_card_alloc(Widget* parent);
void timer_card_free(TimerCard* card);
Widget* timer_card_get_base(TimerCard* card);
void timer_card_show_header(TimerCard* card, bool show);
void timer_card_show_time(TimerCard* card, bool show);
// "1:00:00" from an hour on, "24:59" below.
void timer_card_set_time(TimerCard* card, uint32_t time_s);

#ifdef __cplusplus
}
#endif
