#pragma once

// BQ25798 buck-boost battery charger on I2C (7-bit address 0x6B). Every
// function takes the I2C bus handle the charger sits on; the caller holds
// the bus (tovi_hal_i2c_acquire) around each group of calls. Each transfer
// has a 50 ms time-out. Functions that talk to the chip return false when a
// transfer failed (the chip did not answer or timed out); the bus stays
// usable. Limits out of the chip's range are caller errors and stop the
// system. Threads only, not interrupts.

#include <stdbool.h>
#include <stdint.h>

#include "tovi_hal_i2c.h"

#ifdef __cplusplus
extern "C" {
#endif

// The charger's address in 8-bit form.
#define BQ25798_ADDRESS 0xD6
#define BQ25798_TIMEOUT_MS 50

// Upper bounds of the limits the driver accepts.
#define BQ25798_INPUT_CURRENT_LIMIT_MAX_MA 3300
#define BQ25798_CHARGE_CURRENT_LIMIT_MAX_MA 5000
#define BQ25798_CHARGE_VOLTAGE_LIMIT_MAX_MV 4200

// The ship FET's action (SDRV_CTRL).
typedef enum {
    Bq25798PowerIdle = 0,      // nothing
    Bq25798PowerShutdown = 1,  // shutdown mode: only plugging in wakes it
    Bq25798PowerOff = 2,       // ship mode: the button or plugging in wakes it
    Bq25798PowerReset = 3,     // system power reset: a full power cycle
} Bq25798Power;

// CHG_STAT.
typedef enum {
    Bq25798ChargeStateNotCharging = 0,
    Bq25798ChargeStateTrickle = 1,
    Bq25798ChargeStatePreCharge = 2,
    Bq25798ChargeStateFast = 3,   // constant current
    Bq25798ChargeStateTaper = 4,  // constant voltage
    Bq25798ChargeStateReserved = 5,
    Bq25798ChargeStateTopOff = 6,
    Bq25798ChargeStateDone = 7,  // termination done
} Bq25798ChargeState;

// VBUS_STAT.
typedef enum {
    Bq25798VbusTypeNone = 0x0,
    Bq25798VbusTypeSdp = 0x1,  // USB host port, 500 mA
    Bq25798VbusTypeCdp = 0x2,
    Bq25798VbusTypeDcp = 0x3,
    Bq25798VbusTypeHvdcp = 0x4,
    Bq25798VbusTypeUnknownAdapter = 0x5,
    Bq25798VbusTypeNonStandard = 0x6,
    Bq25798VbusTypeOtg = 0x7,
    Bq25798VbusTypeNotQualified = 0x8,
    Bq25798VbusTypeDirect = 0xB,  // powered from VBUS without detection
} Bq25798VbusType;

// The five status registers REG1B..REG1F, decoded, with their raw bytes.
typedef struct {
    // REG1B
    bool vbus_present;
    bool ac1_present;
    bool ac2_present;
    bool power_good;
    bool watchdog_expired;
    bool vindpm;  // input voltage regulation
    bool iindpm;  // input current regulation
    // REG1C
    bool bc12_done;
    Bq25798VbusType vbus_type;
    Bq25798ChargeState charge_state;
    // REG1D
    bool battery_present;
    bool dpdm_detecting;
    bool thermal_regulation;
    uint8_t ico_state;
    // REG1E
    bool precharge_timer_expired;
    bool trickle_timer_expired;
    bool fast_charge_timer_expired;
    bool vsys_min_regulation;
    bool adc_done;
    bool acrb1_on;
    bool acrb2_on;
    // REG1F
    bool ts_hot;
    bool ts_warm;
    bool ts_cool;
    bool ts_cold;
    bool vbat_otg_low;

    uint8_t raw[5];
} Bq25798ChargerStatus;

// The two fault registers REG20..REG21, decoded, with their raw bytes.
typedef struct {
    // REG20
    bool ibat_reg;
    bool vbus_ovp;
    bool vbat_ovp;
    bool ibus_ocp;
    bool ibat_ocp;
    bool conv_ocp;
    bool vac2_ovp;
    bool vac1_ovp;
    // REG21
    bool vsys_short;
    bool vsys_ovp;
    bool otg_ovp;
    bool otg_uvp;
    bool thermal_shutdown;

    uint8_t raw[2];
} Bq25798ChargerFault;

// The ADC's last conversions.
typedef struct {
    uint16_t ibus_ma;
    int16_t ibat_ma;  // positive while charging
    uint16_t vbus_mv;
    uint16_t vbat_mv;
    uint16_t vsys_mv;
    float ts_percent;  // thermistor voltage in % of its bias
    float tdie_celsius;
} Bq25798AdcValues;

// Probes the chip: reads its part information and logs "ret: %u pn: %u
// rev: %u" (tag "bq25798"). True when the read succeeded and the part
// number is the BQ25798's.
bool bq25798_init(ToviHalI2cBusHandle* handle);

// REG_RST: every register back to its default.
bool bq25798_reset(ToviHalI2cBusHandle* handle);

// The board's configuration: watchdog off, every interrupt masked but the
// VBUS-present change, ADC on, no ship FET action, PFM off in forward mode,
// battery current sensing and the ship FET on, no external input current
// limit, the board's thermistor windows, and a 500 mA input current limit.
// Stops at the first failed transfer.
bool bq25798_set_cfg(ToviHalI2cBusHandle* handle);

// The ADC converting continuously at 15 bits, or off.
bool bq25798_adc_enable(ToviHalI2cBusHandle* handle, bool enable);

bool bq25798_get_charger_status(ToviHalI2cBusHandle* handle, Bq25798ChargerStatus* status);
bool bq25798_get_charger_fault(ToviHalI2cBusHandle* handle, Bq25798ChargerFault* fault);

// The four interrupt flag registers REG22..REG25, little-endian (REG22 in
// bits 7:0). Reading clears them in the chip.
bool bq25798_get_charger_irq_flags(ToviHalI2cBusHandle* handle, uint32_t* flags);

// Two reads; on failure `values` may hold the first one's results.
bool bq25798_get_adc_values(ToviHalI2cBusHandle* handle, Bq25798AdcValues* values);

// Limits in 10 mA / 10 mV steps (rounded down). Above the maxima above
// stops the system.
bool bq25798_set_input_current_limit(ToviHalI2cBusHandle* handle, uint32_t current_ma);
bool bq25798_set_charge_current_limit(ToviHalI2cBusHandle* handle, uint32_t current_ma);
bool bq25798_set_charge_voltage_limit(ToviHalI2cBusHandle* handle, uint32_t voltage_mv);

// EN_CHG.
bool bq25798_charge_enable(ToviHalI2cBusHandle* handle, bool enable);

// Asks the ship FET for `mode` without the 10 s delay. Bq25798PowerReset,
// and Off or Shutdown without USB power, end the processor's power: the call
// may not return.
bool bq25798_power_switch(ToviHalI2cBusHandle* handle, Bq25798Power mode);

#ifdef __cplusplus
}
#endif
