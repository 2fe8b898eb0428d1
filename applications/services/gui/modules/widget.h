#pragma once

// The widget base: an LVGL object of the class "widget" with an input hook.
// Every widget of the system derives from it by placing `Widget` (or a
// widget type) first in its record and naming the base widget's class as
// its LVGL class's `base_class`; the LVGL class's constructor and destructor
// are the widget's. All calls need the GUI lock.

#include <stdbool.h>
#include <stdint.h>

#include "lvgl.h"
#include "lvgl_private.h"
#include "services/input/input.h"
#include "toolbox/color.h"

#ifdef __cplusplus
extern "C" {
#endif

// LVGL's alignments, same numbers.
typedef enum : uint8_t {
    AlignDefault = 0,
    AlignTopLeft = 1,
    AlignTopMid = 2,
    AlignTopRight = 3,
    AlignBottomLeft = 4,
    AlignBottomMid = 5,
    AlignBottomRight = 6,
    AlignLeftMid = 7,
    AlignRightMid = 8,
    AlignCenter = 9,
    AlignMax = 10,
} Align;

// LVGL's scroll-bar modes, same numbers.
typedef enum : uint8_t {
    WidgetScrollBarModeOff = 0,
    WidgetScrollBarModeOn = 1,
    WidgetScrollBarModeActive = 2,
    WidgetScrollBarModeAuto = 3,
    WidgetScrollBarModeCount = 4,
} WidgetScrollBarMode;

typedef struct Widget Widget;

// True when the widget consumed the event.
typedef bool (*WidgetInputFeedCallback)(Widget* widget, const InputEvent* event);

struct Widget {
    lv_obj_t obj;
    WidgetInputFeedCallback input_feed_callback;  // null for none
};

// Name "widget", base LVGL's object, 100% x 100% by default.
extern const lv_obj_class_t widget_lvgl_class;

// A plain widget under `parent`, scroll bar off.
Widget* widget_alloc(Widget* parent);
// An object of the widget class `class_p` under `parent` (required),
// constructed and themed: the first step of every widget's alloc.
lv_obj_t* widget_create_obj(const lv_obj_class_t* class_p, Widget* parent);
// Deletes the object and its subtree, running every destructor.
void widget_free(Widget* widget);

// True when `obj`'s class is the widget class or derives from it.
bool widget_is_widget(const lv_obj_t* obj);

void widget_set_visible(Widget* widget, bool visible);
bool widget_is_visible(Widget* widget);
// Flex layouts skip a widget that ignores layout.
void widget_set_ignore_layout(Widget* widget, bool ignore);

void widget_set_width(Widget* widget, int32_t width);
void widget_set_height(Widget* widget, int32_t height);
int32_t widget_get_width(Widget* widget);
int32_t widget_get_height(Widget* widget);
void widget_set_pos(Widget* widget, int32_t x, int32_t y);
void widget_set_pos_y(Widget* widget, int32_t y);
// Values above AlignCenter stop the system.
void widget_set_align(Widget* widget, Align align);

// Main part, default state; `opacity` 0 to 1.
void widget_set_background_color(Widget* widget, Color color, float opacity);
void widget_set_padding(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom);

// Any mode but Off also scrolls the widget by 10 pixels on a Short Up or
// Down (without consuming the event); Off removes that. Values above Auto
// stop the system.
void widget_set_scrollbar_mode(Widget* widget, WidgetScrollBarMode mode);
void widget_set_input_feed_callback(Widget* widget, WidgetInputFeedCallback callback);

// Offers `event` to the widget, then (unless its hook consumed it) to every
// direct widget child; hidden widgets and their subtrees see nothing.
bool widget_input(Widget* widget, const InputEvent* event);

#ifdef __cplusplus
}

// The class record of an LVGL class on `base` that differs from its base
// only in these fields: no event handler of its own, not editable, not in
// groups, themed by its own theme rows.
constexpr lv_obj_class_t widget_make_class(const lv_obj_class_t* base,
                                           void (*constructor)(const lv_obj_class_t*, lv_obj_t*),
                                           void (*destructor)(const lv_obj_class_t*, lv_obj_t*),
                                           const char* name,
                                           int32_t width,
                                           int32_t height,
                                           uint32_t instance_size) {
    return lv_obj_class_t{
        .base_class = base,
        .constructor_cb = constructor,
        .destructor_cb = destructor,
        .event_cb = nullptr,
        .user_data = nullptr,
        .name = name,
        .width_def = width,
        .height_def = height,
        .editable = 0,
        .group_def = 0,
        .instance_size = instance_size,
        .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
    };
}
#endif
