// The battery's percentage from the voltage curves, its state machine with
// hysteresis, and the thermistor conversion.

#include <gtest/gtest.h>

#include "services/power/power_battery.h"

namespace {

TEST(PowerBattery, PercentBlendsTheLowAndHighCurvesByTheCurrent) {
    struct Case {
        float voltage;
        int32_t current;
        bool charging;
        uint8_t percent;
    };
    const Case cases[] = {
        // 3644 (45 %) .. 3707 (50 %) on the low-current discharge curve: 49.4
        {3700, 300, false, 49},
        {3700, -300, false, 49},
        // at 2500 mA only the high curve counts: 3662 (60 %) .. 3706 (65 %)
        {3700, -2500, false, 64},
        // at 1400 mA the curves are averaged: (49.44 + 64.32) / 2
        {3700, 1400, false, 56},
        // the charge curves only while charging with current flowing in
        {3700, 300, true, 40},
        {3700, -300, true, 49},
        // the table ends
        {2600, 300, false, 0},
        {2000, 300, false, 0},
        {4200, 300, false, 100},
        {4500, -2500, false, 100},
        {4300, 2500, true, 100},
        {4250, 2500, true, 87},  // 4200 (85 %) .. 4300 (90 %)
        // beyond 2500 mA the blend extrapolates (100.15 here) and is clamped
        {4150, -5000, false, 100},
        {2700, -5000, false, 2},
    };
    for(const Case& c : cases) {
        EXPECT_EQ(power_get_battery_charge(c.voltage, c.current, c.charging), c.percent)
            << c.voltage << " mV, " << c.current << " mA, charging " << c.charging;
    }
}

TEST(PowerBattery, StatesChangeWithHysteresis) {
    struct Case {
        PowerBatteryState from;
        uint32_t voltage;
        bool charging;
        PowerBatteryState to;
    };
    constexpr auto N = PowerBatteryStateNormal;
    constexpr auto L = PowerBatteryStateLow;
    constexpr auto C = PowerBatteryStateCritical;
    const Case cases[] = {
        {N, 3300, false, N}, {N, 3299, false, L}, {N, 3100, false, L}, {N, 3099, false, C},
        {L, 3400, false, L}, {L, 3500, false, L}, {L, 3501, false, N}, {L, 3099, false, C},
        {C, 3300, false, C}, {C, 3301, false, L}, {C, 3500, false, L}, {C, 3501, false, N},
        {C, 2900, true, N},  {L, 3200, true, N},
    };
    for(const Case& c : cases) {
        EXPECT_EQ(power_battery_state_next(c.from, c.voltage, c.charging), c.to)
            << power_battery_state_name(c.from) << " at " << c.voltage << " mV";
    }
    EXPECT_STREQ(power_battery_state_name(static_cast<PowerBatteryState>(7)), "Unknown");
}

TEST(PowerBattery, TheThermistorReadsInDegrees) {
    // 10 kOhm at 25 °C behind the 5.23 k / 31.6 k bias: 59.22 % of the bias.
    EXPECT_NEAR(power_get_temperature_battery_celsius(59.22f), 25.0f, 0.1f);
    // Warmer means a lower resistance, a lower share of the bias.
    EXPECT_GT(power_get_temperature_battery_celsius(50.0f), 35.0f);
    EXPECT_LT(power_get_temperature_battery_celsius(70.0f), 10.0f);
}

}  // namespace
