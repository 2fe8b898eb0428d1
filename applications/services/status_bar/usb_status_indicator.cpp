/*
 * Defines the USB indicator: one icon from the shared icon constructor, shown or hidden as a whole
 * by set_connection_state.
 */
#include "usb_status_indicator.h"

#include "status_indicator.h"
#include "tovi/core/check.h"

namespace {

constexpr char kIcon[] = "usb_8x12.bin";

}  // namespace

extern "C" {

const lv_obj_class_t usb_status_indicator_lvgl_class = status_indicator_class(
    "widget-usb-status-indicator",
    sizeof(UsbStatusIndicator),
    status_indicator_icon_constructor<UsbStatusIndicator, &UsbStatusIndicator::usb_image, kIcon>);

UsbStatusIndicator* usb_status_indicator_alloc(Widget* parent) {
    return status_indicator_create<UsbStatusIndicator>(&usb_status_indicator_lvgl_class, parent);
}

void usb_status_indicator_set_connection_state(UsbStatusIndicator* indicator, bool connected) {
    tovi_check(indicator);
    // Hides the base widget, icon included. A new indicator stays visible until this is first
    // called, which status_bar_build does at once.
    widget_set_visible(&indicator->base, connected);
}

}  // extern "C"
