#pragma once

// The battery's percentage from its voltage and current, and its state
// (normal, low, critical) with hysteresis: pure functions of the readings.

#include <stdbool.h>
#include <stdint.h>

#include "power.h"

#ifdef __cplusplus
extern "C" {
#endif

#define POWER_BATTERY_TABLE_SIZE 21

// Millivolts at 0 %, 5 %, ..., 100 %: while discharging ("load") or
// charging, at low (300 mA) and high (2500 mA) battery current.
extern const uint16_t vbat_load_high[POWER_BATTERY_TABLE_SIZE];
extern const uint16_t vbat_load_low[POWER_BATTERY_TABLE_SIZE];
extern const uint16_t vbat_charge_high[POWER_BATTERY_TABLE_SIZE];
extern const uint16_t vbat_charge_low[POWER_BATTERY_TABLE_SIZE];

// 0..100 from the battery voltage (mV), its current (mA, positive while
// charging) and whether the charger charges: the low- and high-current
// curves blended by the current's size.
uint8_t power_get_battery_charge(float voltage, int32_t current, bool charging);

// The state after `state` for the filtered voltage (mV) and charging flag.
PowerBatteryState power_battery_state_next(PowerBatteryState state,
                                           uint32_t voltage,
                                           bool charging);

#ifdef __cplusplus
}
#endif
