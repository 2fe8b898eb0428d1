/*
 * Defines the Bluetooth indicator: the shared icon constructor adds its one icon into ble_image.
 * There is no setter, so the icon stays shown as built.
 */
#include "ble_status_indicator.h"

#include "status_indicator.h"

namespace {

constexpr char kIcon[] = "ble_6x8.bin";

}  // namespace

extern "C" {

const lv_obj_class_t ble_status_indicator_lvgl_class = status_indicator_class(
    "widget-ble-status-indicator",
    sizeof(BleStatusIndicator),
    status_indicator_icon_constructor<BleStatusIndicator, &BleStatusIndicator::ble_image, kIcon>);

BleStatusIndicator* ble_status_indicator_alloc(Widget* parent) {
    return status_indicator_create<BleStatusIndicator>(&ble_status_indicator_lvgl_class, parent);
}

}  // extern "C"
