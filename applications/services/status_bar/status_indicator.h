#pragma once

// What the status bar's indicators share: the LVGL class record of a widget
// sized by its content, and an icon image centred in its parent.

#include "services/gui/modules/image.h"
#include "services/gui/modules/widget.h"
#include "tovi/core/check.h"

#define STATUS_BAR_IMAGES_PATH "/ext/apps_assets/status_bar/images/"

#ifdef __cplusplus

// The class record of an indicator called `name` whose record is `size`
// bytes, built on the widget base and sized by its content.
constexpr lv_obj_class_t status_indicator_class(
    const char* name, uint32_t size, void (*constructor)(const lv_obj_class_t*, lv_obj_t*)) {
    return widget_make_class(&widget_lvgl_class, constructor, nullptr, name, LV_SIZE_CONTENT,
                             LV_SIZE_CONTENT, size);
}

// An image of `file` (a name under STATUS_BAR_IMAGES_PATH), centred in
// `parent`.
Image* status_indicator_add_icon(Widget* parent, const char* file);

// The constructor of an indicator whose one part is the icon `File`, kept
// in its field `Icon`.
template <typename Indicator, Image* Indicator::*Icon, const char* File>
void status_indicator_icon_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* indicator = reinterpret_cast<Indicator*>(obj);
    indicator->*Icon = status_indicator_add_icon(&indicator->base, File);
}

// An indicator of `lvgl_class` under `parent` (required).
template <typename Indicator>
Indicator* status_indicator_create(const lv_obj_class_t* lvgl_class, Widget* parent) {
    tovi_check(parent);
    return reinterpret_cast<Indicator*>(widget_create_obj(lvgl_class, parent));
}

#endif
