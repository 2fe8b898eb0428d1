#include "usb_status_indicator.h"

#include "status_indicator.h"
#include "tovi/core/check.h"

namespace {

void usb_status_indicator_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* indicator = reinterpret_cast<UsbStatusIndicator*>(obj);
    indicator->usb_image = status_indicator_add_icon(&indicator->base, "usb_8x12.bin");
}

}  // namespace

extern "C" {

const lv_obj_class_t usb_status_indicator_lvgl_class = status_indicator_class(
    "widget-usb-status-indicator", sizeof(UsbStatusIndicator), usb_status_indicator_constructor);

UsbStatusIndicator* usb_status_indicator_alloc(Widget* parent) {
    tovi_check(parent);
    return reinterpret_cast<UsbStatusIndicator*>(
        widget_create_obj(&usb_status_indicator_lvgl_class, parent));
}

void usb_status_indicator_set_connection_state(UsbStatusIndicator* indicator, bool connected) {
    tovi_check(indicator);
    widget_set_visible(&indicator->base, connected);
}

}  // extern "C"
