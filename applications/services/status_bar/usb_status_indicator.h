#pragma once

// The USB icon of the status bar: shown while a USB host or charger is connected.

#include "services/gui/modules/image.h"
#include "services/gui/modules/widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    Image* usb_image;
} UsbStatusIndicator;

// Name "widget-usb-status-indicator", content x content.
extern const lv_obj_class_t usb_status_indicator_lvgl_class;

UsbStatusIndicator* usb_status_indicator_alloc(Widget* parent);
// The whole indicator is hidden while not connected.
void usb_status_indicator_set_connection_state(UsbStatusIndicator* indicator, bool connected);

#ifdef __cplusplus
}
#endif
