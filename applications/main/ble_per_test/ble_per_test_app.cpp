/*
 * Shows two fixed texts saying BLE is not available and returns that screen's result.
 */
#include "ble_per_test_app.h"

#include "services/gui/app_screen.h"

extern "C" int32_t ble_per_test_app(void* args) {
    (void)args;
    return app_screen_show_text("BLE\nn/a", "BLE not available\n\nBack: exit");
}
