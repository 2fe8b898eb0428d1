/*
 * Turns battery voltage and current into a percentage, steps the normal, low and critical battery
 * state with hysteresis, and converts the charger's thermistor reading to °C.
 * power_get_battery_charge looks the voltage up in two curves and blends them by current.
 * power_battery_state_next is called again with each new filtered voltage and uses the state it
 * returned last time. Nothing here keeps state between calls.
 */
#include "power_battery.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" {

// The voltages rise along each table. Entries repeated at the top, such as the three 4300 in
// vbat_charge_high, are handled by lookup and are never divided by.
const uint16_t vbat_load_high[POWER_BATTERY_TABLE_SIZE] = {
    2600, 2852, 3003, 3104, 3199, 3282, 3347, 3405, 3459, 3511, 3563,
    3614, 3662, 3706, 3749, 3798, 3853, 3899, 3933, 3969, 4200};
const uint16_t vbat_load_low[POWER_BATTERY_TABLE_SIZE] = {2600, 2973, 3117, 3213, 3309, 3394, 3462,
                                                          3528, 3575, 3644, 3707, 3757, 3799, 3835,
                                                          3872, 3929, 3989, 4036, 4061, 4086, 4200};
const uint16_t vbat_charge_high[POWER_BATTERY_TABLE_SIZE] = {
    3000, 3465, 3533, 3578, 3621, 3666, 3714, 3759, 3799, 3845, 3892,
    3937, 3980, 4020, 4063, 4116, 4175, 4200, 4300, 4300, 4300};
const uint16_t vbat_charge_low[POWER_BATTERY_TABLE_SIZE] = {
    3000, 3335, 3418, 3475, 3513, 3560, 3609, 3657, 3697, 3736, 3777,
    3820, 3868, 3911, 3947, 3990, 4043, 4086, 4110, 4146, 4240};

}  // extern "C"

namespace {

// These are the battery currents the "low" and "high" tables were taken at. They set the 0 and 1
// ends of the blend.
constexpr int32_t kLowCurveCurrent = 300;    // mA
constexpr int32_t kHighCurveCurrent = 2500;  // mA

// The thresholds form a hysteresis band. Normal falls to Low below 3300 mV, and Low climbs back to
// Normal only above 3500 mV. For example, 3250 mV gives Low, a rise to 3400 mV stays Low, and 3510
// mV gives Normal.
constexpr uint32_t kCriticalBelow = 3100;  // mV
constexpr uint32_t kLowBelow = 3300;
constexpr uint32_t kLowAtMost = 3500;

// Percent of one curve: linear between its 5 % steps. The first step whose
// upper entry lies above the voltage holds it (so a repeated entry at the
// top is never divided by).
float lookup(const uint16_t (&table)[POWER_BATTERY_TABLE_SIZE], float voltage) {
    // At or below the 0 % entry the result is 0. Above the last entry the loop finds nothing and
    // the result is 100.
    if(voltage <= table[0]) return 0.0f;
    for(int i = 0; i < POWER_BATTERY_TABLE_SIZE - 1; i++) {
        if(voltage < table[i + 1]) {
            // Example on vbat_load_high at 3700 mV: the first larger entry is 3706 at i+1 = 13, so
            // the result is 60 + 5·(3700−3662)/(3706−3662) ≈ 64.3.
            return 5.0f * static_cast<float>(i) +
                   5.0f * (voltage - table[i]) / static_cast<float>(table[i + 1] - table[i]);
        }
    }
    return 100.0f;
}

}  // namespace

extern "C" {

uint8_t power_get_battery_charge(float voltage, int32_t current, bool charging) {
    // The charge curves are used only when the charger reports charging and current actually flows
    // in. Otherwise the load curves are used.
    bool charge_curves = charging && current > 0;
    float p_low = lookup(charge_curves ? vbat_charge_low : vbat_load_low, voltage);
    float p_high = lookup(charge_curves ? vbat_charge_high : vbat_load_high, voltage);
    // Example: at ±1400 mA the blend is (1400−300)/2200 = 0.5, halfway between the curves. Below
    // 300 mA the blend goes negative and extrapolates past the low curve. Above 2500 mA it
    // extrapolates past the high curve.
    float blend = static_cast<float>(std::abs(current) - kLowCurveCurrent) /
                  static_cast<float>(kHighCurveCurrent - kLowCurveCurrent);
    float percent = p_low + (p_high - p_low) * blend;
    // The clamp keeps extrapolated values inside 0..100 before the cast to uint8_t.
    return static_cast<uint8_t>(std::clamp(percent, 0.0f, 100.0f));
}

PowerBatteryState power_battery_state_next(PowerBatteryState state,
                                           uint32_t voltage,
                                           bool charging) {
    // Any charging resets the state to Normal at once, whatever the voltage.
    if(charging) return PowerBatteryStateNormal;
    switch(state) {
    case PowerBatteryStateNormal:
        if(voltage < kCriticalBelow) return PowerBatteryStateCritical;
        if(voltage < kLowBelow) return PowerBatteryStateLow;
        return state;
    case PowerBatteryStateLow:
        if(voltage > kLowAtMost) return PowerBatteryStateNormal;
        if(voltage < kCriticalBelow) return PowerBatteryStateCritical;
        return state;
    case PowerBatteryStateCritical:
        if(voltage > kLowAtMost) return PowerBatteryStateNormal;
        // From Critical, the state climbs to Low above 3300 mV and to Normal above 3500 mV.
        if(voltage > kLowBelow) return PowerBatteryStateLow;
        return state;
    }
    return state;
}

const char* power_battery_state_name(PowerBatteryState state) {
    switch(state) {
    case PowerBatteryStateNormal:
        return "Normal";
    case PowerBatteryStateLow:
        return "Low";
    case PowerBatteryStateCritical:
        return "Critical";
    }
    return "Unknown";
}

float power_get_temperature_battery_celsius(float ts_percent) {
    // The 10 kOhm, B = 3380 K thermistor behind the charger's 5.23 kOhm /
    // 31.6 kOhm bias network.
    double p = 1.0 - ts_percent / 100.0;
    // This solves the bias divider for the thermistor's resistance. p is the fraction of the bias
    // across the lower side of the divider, and the 31.6 kOhm leg in parallel is subtracted out.
    double r = 1.0 / (p / ((1.0 - p) * 5230.0) - 1.0 / 31600.0);
    // This is the B-parameter equation referenced to 25 °C. Example: ts_percent 50 gives p = 0.5,
    // r ≈ 6266 Ohm, and about 37.8 °C.
    double t = 1.0 / (std::log(r / 10000.0) / 3380.0 + 1.0 / 298.15) - 273.15;
    return static_cast<float>(t);
}

}  // extern "C"
