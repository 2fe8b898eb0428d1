/*
 * Shows the power service's readings on both displays, refreshed every second. The front gets a
 * short line of charge, a charging flag and battery voltage. The back gets the charge state,
 * battery and USB voltage and current, the two charge limits and the charger and battery
 * temperatures.
 */
#include "power_test_app.h"

#include "main/app_kit/text_screen.h"
#include "services/power/power.h"
#include "tovi/core/record.h"

namespace {

constexpr uint32_t kRefreshMs = 1000;

// Full wins when both Full and Charging are set. With neither set, charge_enabled tells a paused
// charge from one that is switched off.
const char* charge_state(const PowerInfo& info) {
    if(info.is_full_charged) return "Full";
    if(info.is_charging) return "Charging";
    return info.charge_enabled ? "Not charging" : "Charge off";
}

}  // namespace

extern "C" int32_t power_test_app(void* args) {
    (void)args;
    auto* power = static_cast<Power*>(tovi_record_open(RECORD_POWER));
    {
        // The screen, and the refresh callback that holds `power` by reference, live in this block
        // so both are gone before the record is closed.
        app_kit::TextScreen screen;
        screen.every(kRefreshMs, [&] {
            PowerInfo info{};
            power_get_info(power, &info);
            screen.set_text(GuiDisplayIdFront, "%u%% %s\n%.0fmV", info.charge,
                            info.is_charging ? "Chg" : "",
                            static_cast<double>(info.voltage_battery));
            // Battery current is printed signed through long, while USB current and the limits are
            // printed unsigned. Floats pass as double, as varargs need. The battery temperature
            // goes through power_get_temperature_battery_celsius rather than being printed raw.
            screen.set_text(
                GuiDisplayIdBack,
                "Battery %u%% %s\n%.0f mV %ld mA\nUSB %.0f mV %lu mA\n"
                "Limits %lu / %lu mA\nChip %.0f C Bat %.0f C",
                info.charge, charge_state(info), static_cast<double>(info.voltage_battery),
                static_cast<long>(info.current_battery), static_cast<double>(info.voltage_usb),
                static_cast<unsigned long>(info.current_usb),
                static_cast<unsigned long>(info.charge_ilim_usb),
                static_cast<unsigned long>(info.charge_ilim_battery),
                static_cast<double>(info.temperature_charger),
                static_cast<double>(
                    power_get_temperature_battery_celsius(info.temperature_battery)));
        });
        screen.run();
    }
    tovi_record_close(RECORD_POWER);
    return 0;
}
