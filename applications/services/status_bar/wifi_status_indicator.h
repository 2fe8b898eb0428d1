#pragma once

// The WiFi icon of the status bar. No radio state reaches it: it is always shown.

#include "services/gui/modules/image.h"
#include "services/gui/modules/widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    Image* wifi_image;
} WifiStatusIndicator;

// Name "widget-wifi-status-indicator", content x content.
extern const lv_obj_class_t wifi_status_indicator_lvgl_class;

WifiStatusIndicator* wifi_status_indicator_alloc(Widget* parent);

#ifdef __cplusplus
}
#endif
