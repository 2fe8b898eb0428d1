#pragma once

// The back display's navigation bar: an optional header image and text,
// then a breadcrumb trail of the locations pushed, the last one in white.

#include <stddef.h>

#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

// The names are borrowed: each must outlive its place on the stack.
typedef struct {
    const char** items;
    size_t count;
    size_t capacity;
} LocationStack_t;

typedef struct NavBar {
    Widget base;
    lv_obj_t* header_image;
    lv_obj_t* header_label;
    lv_obj_t* breadcrumbs_label;
    LocationStack_t locations;
} NavBar;

// Name "widget-nav-bar", base the widget class, 100% x content.
extern const lv_obj_class_t nav_bar_lvgl_class;

// Freed with its parent or with widget_free.
NavBar* nav_bar_alloc(Widget* parent);
Widget* nav_bar_get_base(NavBar* nav_bar);

// Null hides the image; a missing file shows the load-error placeholder.
void nav_bar_set_header_image(NavBar* nav_bar, const char* file_path);
// Null hides the text.
void nav_bar_set_header_text(NavBar* nav_bar, const char* text);
void nav_bar_push_location(NavBar* nav_bar, const char* location_name);
// An empty stack stops the system.
void nav_bar_pop_location(NavBar* nav_bar);

#ifdef __cplusplus
}
#endif
