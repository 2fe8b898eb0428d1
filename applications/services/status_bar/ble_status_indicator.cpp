#include "ble_status_indicator.h"

#include "status_indicator.h"
#include "tovi/core/check.h"

namespace {

void ble_status_indicator_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    auto* indicator = reinterpret_cast<BleStatusIndicator*>(obj);
    indicator->ble_image = status_indicator_add_icon(&indicator->base, "ble_6x8.bin");
}

}  // namespace

extern "C" {

const lv_obj_class_t ble_status_indicator_lvgl_class = status_indicator_class(
    "widget-ble-status-indicator", sizeof(BleStatusIndicator), ble_status_indicator_constructor);

BleStatusIndicator* ble_status_indicator_alloc(Widget* parent) {
    tovi_check(parent);
    return reinterpret_cast<BleStatusIndicator*>(
        widget_create_obj(&ble_status_indicator_lvgl_class, parent));
}

}  // extern "C"
