#pragma once

// The battery of the status bar: the outline with a charge bar inside, the
// charging and error marks over it, and the charge in percent below.

#include <stdbool.h>
#include <stdint.h>

#include "services/gui/modules/label.h"
#include "services/gui/modules/widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    lv_obj_t* charge_level_bar;
    Label* charge_level_label;
    lv_obj_t* is_charging_state_image;
    lv_obj_t* is_error_state_image;
} BatteryStatusIndicator;

// Name "widget-battery-status-indicator", content x content.
extern const lv_obj_class_t battery_status_indicator_lvgl_class;

BatteryStatusIndicator* battery_status_indicator_alloc(Widget* parent);
Widget* battery_status_indicator_get_base(BatteryStatusIndicator* indicator);
// `charge` 0..100; more stops the system.
void battery_status_indicator_set_charge_amount(BatteryStatusIndicator* indicator, uint8_t charge);
void battery_status_indicator_set_charging_state(BatteryStatusIndicator* indicator, bool charging);
// An error hides the charge bar and shows the error mark.
void battery_status_indicator_set_error_state(BatteryStatusIndicator* indicator, bool error);

#ifdef __cplusplus
}
#endif
