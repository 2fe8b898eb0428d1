#pragma once

// What the status bar's indicators share: the LVGL class record of a widget
// sized by its content, and an icon image centred in its parent.

#include "services/gui/modules/image.h"
#include "services/gui/modules/widget.h"

#define STATUS_BAR_IMAGES_PATH "/ext/apps_assets/status_bar/images/"

#ifdef __cplusplus

// The class record of an indicator called `name` whose record is `size`
// bytes, built on the widget base.
constexpr lv_obj_class_t status_indicator_class(
    const char* name, uint32_t size, void (*constructor)(const lv_obj_class_t*, lv_obj_t*)) {
    return {
        .base_class = &widget_lvgl_class,
        .constructor_cb = constructor,
        .destructor_cb = nullptr,
        .event_cb = nullptr,
        .user_data = nullptr,
        .name = name,
        .width_def = LV_SIZE_CONTENT,
        .height_def = LV_SIZE_CONTENT,
        .editable = 0,
        .group_def = 0,
        .instance_size = size,
        .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
    };
}

// An image of `file` (a name under STATUS_BAR_IMAGES_PATH), centred in
// `parent`.
Image* status_indicator_add_icon(Widget* parent, const char* file);

#endif
