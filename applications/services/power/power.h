#pragma once

// The power service: it owns the battery charger, turns its readings into a
// battery percentage and state once a second, publishes the changes, applies
// the USB input contract that Power Delivery negotiates, and carries out
// power-off and reboot requests. Record "power"; thread "PowerSrv".

#include <stdbool.h>
#include <stdint.h>

#include "power_usb_pd.h"
#include "tovi/core/pubsub.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_POWER "power"

typedef struct {
    bool is_charging;              // trickle, pre-charge, fast, taper or top-off
    bool is_full_charged;          // termination done
    bool charge_enabled;           // charging allowed
    uint8_t charge;                // battery percentage 0..100
    int32_t current_battery;       // mA, positive while charging
    uint32_t current_usb;          // mA
    float voltage_battery;         // mV, filtered
    float voltage_usb;             // mV
    float temperature_charger;     // °C, the charger's die
    float temperature_battery;     // the thermistor in % of its bias (not °C)
    uint32_t charge_ilim_usb;      // mA, input current limit in force
    uint32_t charge_ilim_battery;  // mA, charge current limit in force
    struct {
        uint8_t charger_status[5];  // raw REG1B..REG1F
        uint8_t charger_fault[2];   // raw REG20..REG21
    } debug;
} PowerInfo;

typedef struct {
    uint8_t cap_number;
    uint8_t cc_line;                // 0 none, 1 CC1, 2 CC2
    uint8_t cap_id;                 // position of the source offer in use, 0 for none
    uint32_t voltage_set;           // mV
    uint32_t current_max;           // mA
    uint32_t passive_mode_current;  // mA the USB-C advertisement allows
    PowerUsbPdCap cap[POWER_USB_PD_CAP_MAX];
} PowerPdInfo;

// One byte, published as PowerEvent.
typedef enum : uint8_t {
    PowerEventBatteryNormalStart = 0,
    PowerEventBatteryNormalStop = 1,
    PowerEventBatteryLowStart = 2,
    PowerEventBatteryLowStop = 3,
    PowerEventBatteryCriticalStart = 4,
    PowerEventBatteryCriticalStop = 5,
    PowerEventBatteryNotPresent = 6,
    PowerEventBatteryPresent = 7,
    PowerEventChargingStateUpdate = 8,
    PowerEventChargeAmountUpdate = 9,
    PowerEventUsbConnectionStateUpdate = 10,
} PowerEventType;

typedef struct {
    PowerEventType type;
} PowerEvent;

typedef enum {
    PowerBatteryStateNormal = 0,
    PowerBatteryStateLow = 1,
    PowerBatteryStateCritical = 2,
} PowerBatteryState;

typedef enum {
    PowerRebootHardware = 0,   // full power cycle through the charger
    PowerRebootNormal = 1,     // coprocessor, then main processor
    PowerRebootNormalU5 = 2,   // main processor only
    PowerRebootNormal917 = 3,  // coprocessor only
    PowerRebootDfuU5 = 4,      // main processor's system boot loader
    PowerRebootDfu917 = 5,     // coprocessor's boot loader
} PowerRebootMode;

typedef struct Power Power;

// Every call but power_off waits for the service thread to carry it out.

// False, doing nothing, while USB is connected; otherwise queues the
// power-off (the charger's ship mode) and returns true.
bool power_off(Power* power);
void power_reboot(Power* power, PowerRebootMode mode);
void power_get_info(Power* power, PowerInfo* info);
bool power_is_usb_connected(Power* power);
bool power_is_battery_ready(Power* power);
void power_charge_enable(Power* power, bool enable);
// At most 5000 mA (more stops the system).
void power_set_charge_current(Power* power, int32_t current_ma);
void power_get_pd_info(Power* power, PowerPdInfo* info);
// With a battery and Power Delivery started: asks for `voltage` (mV) with
// the largest current of the chosen offer. Otherwise nothing.
void power_set_pd_mode(Power* power, uint32_t voltage);
// The hub of PowerEvent.
ToviPubSub* power_get_pubsub(Power* power);

// The USB input contract changed: `voltage` in mV, `current` in mA (what the
// board may draw). Called by the Power Delivery engine; queued without
// waiting. Not from interrupts.
void power_on_usb_pd_update(Power* power, uint32_t voltage, uint32_t current);

// The thermistor's reading (% of the charger's bias) in °C.
float power_get_temperature_battery_celsius(float ts_percent);

// "Normal", "Low", "Critical" ("Unknown" otherwise).
const char* power_battery_state_name(PowerBatteryState state);

// Service thread body (the "PowerSrv" row of the service table).
int32_t power_srv(void* context);

#ifdef __cplusplus
}
#endif
