#include "wifi_status_indicator.h"

#include "status_indicator.h"
#include "tovi/core/check.h"

namespace {

void wifi_status_indicator_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* indicator = reinterpret_cast<WifiStatusIndicator*>(obj);
    indicator->wifi_image = status_indicator_add_icon(&indicator->base, "wifi_8x8.bin");
}

}  // namespace

extern "C" {

const lv_obj_class_t wifi_status_indicator_lvgl_class = status_indicator_class(
    "widget-wifi-status-indicator", sizeof(WifiStatusIndicator), wifi_status_indicator_constructor);

WifiStatusIndicator* wifi_status_indicator_alloc(Widget* parent) {
    tovi_check(parent);
    return reinterpret_cast<WifiStatusIndicator*>(
        widget_create_obj(&wifi_status_indicator_lvgl_class, parent));
}

}  // extern "C"
