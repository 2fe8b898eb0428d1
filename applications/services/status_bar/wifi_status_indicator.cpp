/*
 * Defines the WiFi indicator: the shared icon constructor adds its one icon into wifi_image. There
 * is no setter, so once built the icon stays as the constructor left it.
 */
#include "wifi_status_indicator.h"

#include "status_indicator.h"

namespace {

constexpr char kIcon[] = "wifi_8x8.bin";

}  // namespace

extern "C" {

const lv_obj_class_t wifi_status_indicator_lvgl_class =
    status_indicator_class("widget-wifi-status-indicator",
                           sizeof(WifiStatusIndicator),
                           status_indicator_icon_constructor<WifiStatusIndicator,
                                                             &WifiStatusIndicator::wifi_image,
                                                             kIcon>);

WifiStatusIndicator* wifi_status_indicator_alloc(Widget* parent) {
    return status_indicator_create<WifiStatusIndicator>(&wifi_status_indicator_lvgl_class, parent);
}

}  // extern "C"
