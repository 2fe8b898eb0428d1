/*
 * Drives the BQ25798 charger over I2C with single-register and block transfers at the charger's
 * address. Configuration calls either write whole registers or do a read-modify-write through
 * update, so that bits they do not own keep their values. Status and fault calls read a register
 * block into the caller's raw bytes and then split them into flags. ADC calls join high-byte-first
 * pairs and scale them. No state is kept between calls, and a failed transfer comes back as false
 * without a retry.
 */
#include "bq25798.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tovi/core/check.h"
#include "tovi/core/log.h"

namespace {

constexpr const char* kTag = "bq25798";

// Registers.
constexpr uint8_t kRegChargeVoltageLimit = 0x01;
constexpr uint8_t kRegChargeCurrentLimit = 0x03;
constexpr uint8_t kRegInputCurrentLimit = 0x06;
constexpr uint8_t kRegTerminationControl = 0x09;
constexpr uint8_t kRegChargerControl0 = 0x0F;
constexpr uint8_t kRegChargerControl1 = 0x10;
constexpr uint8_t kRegChargerControl2 = 0x11;
constexpr uint8_t kRegChargerControl3 = 0x12;
constexpr uint8_t kRegChargerControl5 = 0x14;
constexpr uint8_t kRegNtcControl0 = 0x17;
constexpr uint8_t kRegNtcControl1 = 0x18;
constexpr uint8_t kRegChargerStatus0 = 0x1B;
constexpr uint8_t kRegFaultStatus0 = 0x20;
constexpr uint8_t kRegChargerFlag0 = 0x22;
constexpr uint8_t kRegChargerMask0 = 0x28;
constexpr uint8_t kRegChargerMask1 = 0x29;
constexpr uint8_t kRegChargerMask2 = 0x2A;
constexpr uint8_t kRegChargerMask3 = 0x2B;
constexpr uint8_t kRegAdcControl = 0x2E;
constexpr uint8_t kRegIbusAdc = 0x31;
constexpr uint8_t kRegVbatAdc = 0x3B;
constexpr uint8_t kRegPartInformation = 0x48;

// Bits.
constexpr uint8_t kRegRst = 1 << 6;            // REG09
constexpr uint8_t kEnChg = 1 << 5;             // REG0F
constexpr uint8_t kWdRst = 1 << 3;             // REG10
constexpr uint8_t kWatchdogMask = 0x07;        // REG10
constexpr uint8_t kSdrvKeepMask = 0xF8;        // REG11: bits 7:3
constexpr uint8_t kSdrvCtrlShift = 1;          // REG11: bits 2:1
constexpr uint8_t kSdrvDly = 1 << 0;           // REG11: no 10 s delay
constexpr uint8_t kPfmFwdDis = 1 << 4;         // REG12
constexpr uint8_t kEnExtIlim = 1 << 1;         // REG14
constexpr uint8_t kEnIbat = 1 << 5;            // REG14
constexpr uint8_t kSfetPresent = 1 << 7;       // REG14
constexpr uint8_t kPartNumberBq25798 = 3;      // REG48 bits 5:3
constexpr uint8_t kAdcContinuous15Bit = 0x80;  // REG2E: on, continuous, 15-bit, no averaging

// Every interrupt source masked but the VBUS-present change (REG28 bit 0).
constexpr uint8_t kMask0 = 0xFE;
// Written to REG29..REG2B so that none of their sources raises an interrupt.
constexpr uint8_t kMaskAll = 0xFF;
// JEITA_VSET 3, JEITA_ISETH 2, JEITA_ISETC 1.
constexpr uint8_t kNtcControl0 = 0x72;
// TS_COOL 0, TS_WARM 3, BHOT 1, BCOLD 0, TS_IGNORE 0.
constexpr uint8_t kNtcControl1 = 0x34;
// The input current limit bq25798_set_cfg ends with; it is written as 500 / 10 = 50 steps.
constexpr uint32_t kDefaultInputCurrentLimitMa = 500;

// Encodings of the limits: 10 mA or 10 mV per step, in the field's width.
constexpr uint16_t kChargeCurrentFieldMask = 0x1FF;
// The field is 9 bits for the charge current and 11 bits for the voltage; the largest accepted
// limits encode to 500 and 420 steps, which fit, so masking removes nothing the range checks let
// through.
constexpr uint16_t kChargeVoltageFieldMask = 0x7FF;

constexpr float kTsPercentPerLsb = 0.0976563f;
constexpr float kTdieCelsiusPerLsb = 0.5f;

bool read(ToviHalI2cBusHandle* handle, uint8_t reg, uint8_t* value) {
    return tovi_hal_i2c_read_reg_8(handle, BQ25798_ADDRESS, reg, value, BQ25798_TIMEOUT_MS);
}

bool read_block(ToviHalI2cBusHandle* handle, uint8_t reg, std::span<uint8_t> data) {
    return tovi_hal_i2c_read_mem(handle, BQ25798_ADDRESS, reg, data.data(), data.size(),
                                 BQ25798_TIMEOUT_MS);
}

bool write(ToviHalI2cBusHandle* handle, uint8_t reg, uint8_t value) {
    return tovi_hal_i2c_write_reg_8(handle, BQ25798_ADDRESS, reg, value, BQ25798_TIMEOUT_MS);
}

bool write_16(ToviHalI2cBusHandle* handle, uint8_t reg, uint16_t value) {
    return tovi_hal_i2c_write_reg_16(handle, BQ25798_ADDRESS, reg, value, BQ25798_TIMEOUT_MS);
}

// Read, clear `clear`, set `set`, write back.
bool update(ToviHalI2cBusHandle* handle, uint8_t reg, uint8_t clear, uint8_t set) {
    uint8_t value = 0;
    if(!read(handle, reg, &value)) return false;
    // `clear` is applied before `set`, so a bit named in both ends up set; a failed read returns
    // before any write, leaving the register unchanged.
    return write(handle, reg, static_cast<uint8_t>((value & ~clear) | set));
}

bool bit(uint8_t value, unsigned index) {
    return (value >> index) & 1;
}

// ADC results are 16 bits, high byte first.
uint16_t big_endian_16(const uint8_t* bytes) {
    // Bytes {0x01, 0x2C} give 0x012C = 300.
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// raw[0] is REG1B and raw[4] is REG1F; every field is recomputed from raw alone, and bit positions
// not listed here are ignored.
void decode_status(Bq25798ChargerStatus* status) {
    const uint8_t* raw = status->raw;
    status->vbus_present = bit(raw[0], 0);
    status->ac1_present = bit(raw[0], 1);
    status->ac2_present = bit(raw[0], 2);
    status->power_good = bit(raw[0], 3);
    status->watchdog_expired = bit(raw[0], 5);
    status->vindpm = bit(raw[0], 6);
    status->iindpm = bit(raw[0], 7);

    status->bc12_done = bit(raw[1], 0);
    // The four-bit and three-bit fields are cast straight to the enums, so a code the enum does
    // not list reaches the caller as a bare number.
    status->vbus_type = static_cast<Bq25798VbusType>((raw[1] >> 1) & 0x0F);
    status->charge_state = static_cast<Bq25798ChargeState>((raw[1] >> 5) & 0x07);

    status->battery_present = bit(raw[2], 0);
    status->dpdm_detecting = bit(raw[2], 1);
    status->thermal_regulation = bit(raw[2], 2);
    status->ico_state = static_cast<uint8_t>((raw[2] >> 6) & 0x03);

    status->precharge_timer_expired = bit(raw[3], 1);
    status->trickle_timer_expired = bit(raw[3], 2);
    status->fast_charge_timer_expired = bit(raw[3], 3);
    status->vsys_min_regulation = bit(raw[3], 4);
    status->adc_done = bit(raw[3], 5);
    status->acrb1_on = bit(raw[3], 6);
    status->acrb2_on = bit(raw[3], 7);

    status->ts_hot = bit(raw[4], 0);
    status->ts_warm = bit(raw[4], 1);
    status->ts_cool = bit(raw[4], 2);
    status->ts_cold = bit(raw[4], 3);
    status->vbat_otg_low = bit(raw[4], 4);
}

// raw[0] is REG20 and raw[1] is REG21; bits 0, 1 and 3 of REG21 are not decoded.
void decode_fault(Bq25798ChargerFault* fault) {
    const uint8_t* raw = fault->raw;
    fault->vac1_ovp = bit(raw[0], 0);
    fault->vac2_ovp = bit(raw[0], 1);
    fault->conv_ocp = bit(raw[0], 2);
    fault->ibat_ocp = bit(raw[0], 3);
    fault->ibus_ocp = bit(raw[0], 4);
    fault->vbat_ovp = bit(raw[0], 5);
    fault->vbus_ovp = bit(raw[0], 6);
    fault->ibat_reg = bit(raw[0], 7);

    fault->thermal_shutdown = bit(raw[1], 2);
    fault->otg_uvp = bit(raw[1], 4);
    fault->otg_ovp = bit(raw[1], 5);
    fault->vsys_ovp = bit(raw[1], 6);
    fault->vsys_short = bit(raw[1], 7);
}

}  // namespace

extern "C" {

bool bq25798_init(ToviHalI2cBusHandle* handle) {
    tovi_check(handle);
    uint8_t info = 0;
    bool ret = read(handle, kRegPartInformation, &info);
    // The part number sits in bits 5:3 and the revision in bits 2:0. When the read fails, info
    // stays 0, so the log shows pn 0 rev 0 and the result is false.
    unsigned part_number = (info >> 3) & 0x07;
    unsigned revision = info & 0x07;
    TOVI_LOG_I(kTag, "ret: %u pn: %u rev: %u", ret ? 1u : 0u, part_number, revision);
    return ret && part_number == kPartNumberBq25798;
}

bool bq25798_reset(ToviHalI2cBusHandle* handle) {
    tovi_check(handle);
    // Only REG_RST is set, and the whole of REG09 is written, so its other bits are written as 0
    // rather than kept.
    return write(handle, kRegTerminationControl, kRegRst);
}

// The transfers run in the order written, and && stops at the first false, so a failure leaves
// every later register untouched. The first step clears the watchdog field (REG10 bits 2:0) and
// sets WD_RST. REG14 has EN_EXTILIM cleared and EN_IBAT and SFET_PRESENT set, and its other bits
// are kept.
bool bq25798_set_cfg(ToviHalI2cBusHandle* handle) {
    tovi_check(handle);
    return update(handle, kRegChargerControl1, kWatchdogMask, kWdRst) &&
           write(handle, kRegChargerMask0, kMask0) && write(handle, kRegChargerMask1, kMaskAll) &&
           write(handle, kRegChargerMask2, kMaskAll) && write(handle, kRegChargerMask3, kMaskAll) &&
           write(handle, kRegAdcControl, kAdcContinuous15Bit) &&
           write(handle, kRegChargerControl2, 0x00) &&
           update(handle, kRegChargerControl3, 0, kPfmFwdDis) &&
           update(handle, kRegChargerControl5, kEnExtIlim, kEnIbat | kSfetPresent) &&
           write(handle, kRegNtcControl0, kNtcControl0) &&
           write(handle, kRegNtcControl1, kNtcControl1) &&
           bq25798_set_input_current_limit(handle, kDefaultInputCurrentLimitMa);
}

bool bq25798_adc_enable(ToviHalI2cBusHandle* handle, bool enable) {
    tovi_check(handle);
    // Writing 0x00 clears all of REG2E, not only the enable bit.
    return write(handle, kRegAdcControl, enable ? kAdcContinuous15Bit : 0x00);
}

bool bq25798_get_charger_status(ToviHalI2cBusHandle* handle, Bq25798ChargerStatus* status) {
    tovi_check(handle && status);
    // status->raw converts to a five-byte span, so one transfer covers REG1B..REG1F; decoding runs
    // only after a successful read.
    if(!read_block(handle, kRegChargerStatus0, status->raw)) return false;
    decode_status(status);
    return true;
}

bool bq25798_get_charger_fault(ToviHalI2cBusHandle* handle, Bq25798ChargerFault* fault) {
    tovi_check(handle && fault);
    if(!read_block(handle, kRegFaultStatus0, fault->raw)) return false;
    decode_fault(fault);
    return true;
}

bool bq25798_get_charger_irq_flags(ToviHalI2cBusHandle* handle, uint32_t* flags) {
    tovi_check(handle && flags);
    std::array<uint8_t, 4> bytes{};
    // If REG22..REG25 read 0x01, 0x00, 0x80, 0x00, flags becomes 0x00800001.
    if(!read_block(handle, kRegChargerFlag0, bytes)) return false;
    *flags = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

bool bq25798_get_adc_values(ToviHalI2cBusHandle* handle, Bq25798AdcValues* values) {
    tovi_check(handle && values);
    // IBUS, IBAT and VBUS sit back to back from REG31, two bytes each; IBAT is reinterpreted as
    // two's complement.
    std::array<uint8_t, 6> input{};  // IBUS, IBAT, VBUS
    if(!read_block(handle, kRegIbusAdc, input)) return false;
    values->ibus_ma = big_endian_16(&input[0]);
    values->ibat_ma = static_cast<int16_t>(big_endian_16(&input[2]));
    values->vbus_mv = big_endian_16(&input[4]);

    // The second block starts at REG3B, so REG37..REG3A are not read; TS is scaled as unsigned and
    // TDIE as signed.
    std::array<uint8_t, 8> battery{};  // VBAT, VSYS, TS, TDIE
    if(!read_block(handle, kRegVbatAdc, battery)) return false;
    values->vbat_mv = big_endian_16(&battery[0]);
    values->vsys_mv = big_endian_16(&battery[2]);
    values->ts_percent = static_cast<float>(big_endian_16(&battery[4])) * kTsPercentPerLsb;
    values->tdie_celsius =
        static_cast<float>(static_cast<int16_t>(big_endian_16(&battery[6]))) * kTdieCelsiusPerLsb;
    return true;
}

bool bq25798_set_input_current_limit(ToviHalI2cBusHandle* handle, uint32_t current_ma) {
    tovi_check(handle);
    // A value above the maximum stops the system instead of returning false. Values round down, so
    // 1234 mA is written as 123 steps.
    if(current_ma > BQ25798_INPUT_CURRENT_LIMIT_MAX_MA)
        tovi_crash("bq25798: input current limit above 3300 mA");
    return write_16(handle, kRegInputCurrentLimit, static_cast<uint16_t>(current_ma / 10));
}

bool bq25798_set_charge_current_limit(ToviHalI2cBusHandle* handle, uint32_t current_ma) {
    tovi_check(handle);
    if(current_ma > BQ25798_CHARGE_CURRENT_LIMIT_MAX_MA)
        tovi_crash("bq25798: charge current limit above 5000 mA");
    return write_16(handle, kRegChargeCurrentLimit,
                    static_cast<uint16_t>((current_ma / 10) & kChargeCurrentFieldMask));
}

bool bq25798_set_charge_voltage_limit(ToviHalI2cBusHandle* handle, uint32_t voltage_mv) {
    tovi_check(handle);
    // 3705 mV becomes 370 steps, that is 3700 mV.
    if(voltage_mv > BQ25798_CHARGE_VOLTAGE_LIMIT_MAX_MV)
        tovi_crash("bq25798: charge voltage limit above 4200 mV");
    return write_16(handle, kRegChargeVoltageLimit,
                    static_cast<uint16_t>((voltage_mv / 10) & kChargeVoltageFieldMask));
}

bool bq25798_charge_enable(ToviHalI2cBusHandle* handle, bool enable) {
    tovi_check(handle);
    // Only EN_CHG changes; the read-modify-write keeps the other REG0F bits.
    return update(handle, kRegChargerControl0, kEnChg, enable ? kEnChg : 0);
}

bool bq25798_power_switch(ToviHalI2cBusHandle* handle, Bq25798Power mode) {
    tovi_check(handle);
    // The mode must fit the two-bit SDRV_CTRL field (0..3) before it is shifted in.
    tovi_check(static_cast<uint32_t>(mode) <= Bq25798PowerReset);
    uint8_t value = 0;
    if(!read(handle, kRegChargerControl2, &value)) return false;
    // With Bq25798PowerOff and a read of 0xA3, the result is 0xA0 | 0x04 | 0x01 = 0xA5.
    value = static_cast<uint8_t>((value & kSdrvKeepMask) | (mode << kSdrvCtrlShift) | kSdrvDly);
    return write(handle, kRegChargerControl2, value);
}

}  // extern "C"
