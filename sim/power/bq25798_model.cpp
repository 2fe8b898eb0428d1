/*
 * Implements the charger as a register array behind an auto-incrementing pointer, over a lazily
 * stepped battery and input model. Most entry points take the lock, call advance() to integrate up
 * to the clock's now, apply their change, recompute the flow and the status bytes, and collect any
 * interrupt, power-off or reset in an Actions value. Those hooks run through run() only after the
 * lock is released. Status changes are found by XOR against the previous status bytes and become
 * cleared-on-read flags, which pulse the interrupt when unmasked.
 */
#include "bq25798_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sim {
namespace {

// Registers.
constexpr uint8_t kRegChargeVoltageLimit = 0x01;
constexpr uint8_t kRegChargeCurrentLimit = 0x03;
constexpr uint8_t kRegInputVoltageLimit = 0x05;
constexpr uint8_t kRegInputCurrentLimit = 0x06;
constexpr uint8_t kRegPrechargeControl = 0x08;
constexpr uint8_t kRegTerminationControl = 0x09;
constexpr uint8_t kRegRechargeControl = 0x0A;
constexpr uint8_t kRegChargerControl0 = 0x0F;
constexpr uint8_t kRegChargerControl1 = 0x10;
constexpr uint8_t kRegChargerControl2 = 0x11;
constexpr uint8_t kRegChargerControl5 = 0x14;
constexpr uint8_t kRegNtcControl0 = 0x17;
constexpr uint8_t kRegNtcControl1 = 0x18;
constexpr uint8_t kRegStatus0 = 0x1B;
constexpr uint8_t kRegStatus1 = 0x1C;
constexpr uint8_t kRegStatus2 = 0x1D;
constexpr uint8_t kRegFault0 = 0x20;
constexpr uint8_t kRegFault1 = 0x21;
constexpr uint8_t kRegFlag0 = 0x22;
constexpr uint8_t kRegFlag1 = 0x23;
constexpr uint8_t kRegFaultFlag0 = 0x26;
constexpr uint8_t kRegFlagLast = 0x27;
constexpr uint8_t kRegMask0 = 0x28;
constexpr uint8_t kRegAdcControl = 0x2E;
constexpr uint8_t kRegIbusAdc = 0x31;
constexpr uint8_t kRegIbatAdc = 0x33;
constexpr uint8_t kRegVbusAdc = 0x35;
constexpr uint8_t kRegVac1Adc = 0x37;
constexpr uint8_t kRegVbatAdc = 0x3B;
constexpr uint8_t kRegVsysAdc = 0x3D;
constexpr uint8_t kRegTsAdc = 0x3F;
constexpr uint8_t kRegTdieAdc = 0x41;
constexpr uint8_t kRegPartInformation = 0x48;

// The flag registers' masks sit this far above them, bit for bit.
constexpr uint8_t kMaskOffset = kRegMask0 - kRegFlag0;

// Bits.
constexpr unsigned kRegRstBit = 6;  // REG09
constexpr unsigned kEnChgBit = 5;   // REG0F
constexpr unsigned kEnHizBit = 2;   // REG0F
constexpr unsigned kEnTermBit = 1;  // REG0F
constexpr unsigned kAdcEnBit = 7;   // REG2E
// SDRV_CTRL sits in REG11 bits 2:1, so the mode is (value & 0x06) >> 1; a written 0x04 gives 2,
// ship mode.
constexpr uint8_t kSdrvCtrlMask = 0x06;
constexpr unsigned kSdrvCtrlShift = 1;
constexpr uint8_t kSdrvShutdown = 1;
constexpr uint8_t kSdrvShip = 2;
constexpr uint8_t kSdrvReset = 3;

// REG1B, REG22: VBUS present, AC1 present, power good, input current
// regulation.
constexpr uint8_t kVbusPresent = 1 << 0;
constexpr uint8_t kAc1Present = 1 << 1;
constexpr uint8_t kPowerGood = 1 << 3;
constexpr uint8_t kIindpm = 1 << 7;
// REG23: BC1.2 done, battery present, VBUS type, charge state.
constexpr uint8_t kBc12DoneFlag = 1 << 0;
constexpr uint8_t kVbatPresentFlag = 1 << 1;
constexpr uint8_t kVbusFlag = 1 << 4;
constexpr uint8_t kChargeFlag = 1 << 7;

constexpr uint8_t kVbusTypeSdp = 0x1;
constexpr uint8_t kVbusTypeUnknownAdapter = 0x5;
constexpr uint32_t kSdpMaxMa = 500;

constexpr uint8_t kPartInformation = 0x19;  // PN 3 (bits 5:3), DEV_REV 1

// Defaults (REG_RST and power-on) of the registers that have one.
constexpr std::pair<uint8_t, uint8_t> kDefaults[] = {
    {kRegChargeVoltageLimit, 0x01}, {kRegChargeVoltageLimit + 1, 0xA4},  // 4200 mV
    {kRegChargeCurrentLimit, 0x00}, {kRegChargeCurrentLimit + 1, 0x64},  // 1000 mA
    {kRegInputVoltageLimit, 0x24},                                       // 3600 mV
    {kRegInputCurrentLimit, 0x01},  {kRegInputCurrentLimit + 1, 0x2C},   // 3000 mA
    {kRegPrechargeControl, 0xC3},                                        // 120 mA
    {kRegTerminationControl, 0x05},                                      // 200 mA
    {kRegRechargeControl, 0x23},    {kRegChargerControl0, 0xA2},
    {kRegChargerControl1, 0x85},    {kRegChargerControl2, 0x40},
    {kRegChargerControl5, 0x16},    {kRegNtcControl0, 0x7A},
    {kRegNtcControl1, 0x54},        {kRegAdcControl, 0x30},
};

// Writable means REG00..REG18 and REG28..REG30; store() drops bus writes to status, fault, flag,
// ADC result and part registers.
bool writable(uint8_t reg) {
    return reg <= kRegNtcControl1 || (reg >= kRegMask0 && reg <= 0x30);
}

// The physics.
constexpr double kStepUs = 1e6;
constexpr double kEfficiency = 0.9;
constexpr double kTrickleMv = 2200;
constexpr double kTrickleMa = 100;
constexpr double kPrechargeThreshold = 0.714;  // of the charge voltage limit
constexpr double kPrechargeStepMa = 40;
constexpr double kTerminationStepMa = 40;
constexpr double kRechargeMarginMv = 200;
// While VBUS is present the reported system rail stays at least this high, even with a lower or
// absent battery.
constexpr double kMinSystemMv = 3500;
constexpr double kAmbientCelsius = 25;
constexpr double kDieCelsiusPerMa = 0.008;

// The ADC's thermistor reading at the battery's temperature, in % of the
// bias: a 10 kΩ, B = 3380 K thermistor parallel to 31.6 kΩ, under 5.23 kΩ.
double thermistor_percent(double celsius) {
    // Beta equation: at 25 °C the thermistor is 10 kΩ, the lower leg 10k parallel 31.6k ≈ 7596 Ω,
    // and the result ≈ 59.2 %.
    double kelvin = celsius + 273.15;
    double thermistor = 10000 * std::exp(3380 * (1 / kelvin - 1 / 298.15));
    double lower = 1 / (1 / thermistor + 1 / 31600.0);
    return 100 * lower / (lower + 5230);
}

uint16_t as_register(double value) {
    // Rounding and wrapping through int16_t stores a discharge current such as −250.4 mA as
    // 0xFF06, a two's-complement word.
    return static_cast<uint16_t>(static_cast<int16_t>(std::lround(value)));
}

}  // namespace

Bq25798Model::Bq25798Model(Clock clock, Hooks hooks)
    : clock_(std::move(clock)), hooks_(std::move(hooks)), last_us_(clock_()) {
    // reset_registers() zeroes only writable registers, so part information, set afterwards, is
    // never cleared by it or by REG_RST.
    reset_registers();
    registers_[kRegPartInformation] = kPartInformation;
    Actions ignored;
    // Fills the status bytes from the starting world; the flags and interrupt this raises are
    // discarded, and the flag registers are zeroed next.
    refresh_status(ignored);
    // Power-on: no events yet.
    std::fill(registers_.begin() + kRegFlag0, registers_.begin() + kRegFlagLast + 1, 0);
}

void Bq25798Model::reset_registers() {
    // Zeroing only writable registers lets status, flags, faults and ADC results survive a
    // REG_RST.
    for(uint8_t reg = 0; reg < kRegisterCount; reg++) {
        if(writable(reg)) registers_[reg] = 0;
    }
    for(auto [reg, value] : kDefaults)
        registers_[reg] = value;
}

uint16_t Bq25798Model::reg16(uint8_t reg) const {
    // High byte first: REG01 = 0x01 and REG02 = 0xA4 give 0x01A4 = 420, which callers scale to
    // 4200 mV.
    return static_cast<uint16_t>(registers_[reg] << 8 | registers_[reg + 1]);
}

void Bq25798Model::put16(uint8_t reg, uint16_t value) {
    registers_[reg] = static_cast<uint8_t>(value >> 8);
    registers_[reg + 1] = static_cast<uint8_t>(value);
}

bool Bq25798Model::bit(uint8_t reg, unsigned index) const {
    return (registers_[reg] >> index) & 1;
}

bool Bq25798Model::write(std::span<const uint8_t> data) {
    Actions actions;
    {
        std::lock_guard guard(lock_);
        // A missing chip or a powered-off board refuses the transfer without integrating any time.
        if(missing_ || powered_off_) return false;
        // Time up to now is integrated under the old settings before any byte is stored.
        advance();
        if(!data.empty()) {
            // The first byte sets the register pointer; the rest go to successive registers, the
            // pointer wrapping from 0xFF to 0.
            pointer_ = data[0];
            for(uint8_t value : data.subspan(1))
                store(pointer_++, value, actions);
        }
        // refresh_status compares with the stored status bytes, so any change since the last
        // access raises its flags here.
        refresh_status(actions);
    }
    run(actions);
    return true;
}

bool Bq25798Model::read(std::span<uint8_t> data) {
    Actions actions;
    {
        std::lock_guard guard(lock_);
        if(missing_ || powered_off_) return false;
        // Status is refreshed before the copy, so a read sees flags raised by elapsed time.
        advance();
        refresh_status(actions);
        for(uint8_t& value : data) {
            uint8_t reg = pointer_++;
            // Registers past 0x48 read 0; a stuck value overrides the result, including for those,
            // without altering the register.
            value = reg < kRegisterCount ? registers_[reg] : 0;
            if(auto stuck = stuck_.find(reg); stuck != stuck_.end()) value = stuck->second;
            // The caller gets the flag bits as they were, then the register clears; a stuck flag
            // register still clears underneath.
            if(reg >= kRegFlag0 && reg <= kRegFlagLast) registers_[reg] = 0;
        }
    }
    run(actions);
    return true;
}

void Bq25798Model::store(uint8_t reg, uint8_t value, Actions& actions) {
    if(reg >= kRegisterCount || !writable(reg)) return;
    // With REG_RST set, the write to REG09 resets every register instead of being stored, so the
    // rest of that byte is discarded.
    if(reg == kRegTerminationControl && (value >> kRegRstBit) & 1) {
        reset_registers();
        return;
    }
    registers_[reg] = value;
    // Only a REG11 store acts on SDRV_CTRL at once; other settings take effect through flow() on
    // later accesses.
    if(reg == kRegChargerControl2) apply_ship_fet(actions);
}

void Bq25798Model::apply_ship_fet(Actions& actions) {
    uint8_t mode = (registers_[kRegChargerControl2] & kSdrvCtrlMask) >> kSdrvCtrlShift;
    if(mode == kSdrvReset) {
        // The action clears the field once it is done.
        registers_[kRegChargerControl2] &= static_cast<uint8_t>(~kSdrvCtrlMask);
        actions.power_reset = true;
    } else if((mode == kSdrvShutdown || mode == kSdrvShip) && !supply_.present) {
        powered_off_ = true;
        actions.power_off = true;
    }
}

double Bq25798Model::input_available_ma() const {
    double limit_ma =
        std::min<double>((reg16(kRegInputCurrentLimit) & 0x1FF) * 10.0, supply_.current_ma);
    // The 3000 mV floor bounds the converted current at low battery voltages; 3000 mA at 5000 mV
    // through 90 % into 3700 mV gives about 3649 mA.
    double battery_side_mv = std::max(battery_.open_circuit_mv(), 3000.0);
    return limit_ma * supply_.voltage_mv * kEfficiency / battery_side_mv;
}

Bq25798Model::Flow Bq25798Model::flow() const {
    Flow f;
    const double load = load_ma_;
    // Without VBUS the battery carries the whole load; with no battery either, nothing flows.
    if(!supply_.present) {
        f.battery_ma = battery_.present() ? -load : 0;
        return f;
    }
    // REG01's low 11 bits in 10 mV steps; the default 0x01A4 gives 4200 mV.
    const double charge_limit_mv = (reg16(kRegChargeVoltageLimit) & 0x7FF) * 10.0;
    const bool faulted = registers_[kRegFault0] || registers_[kRegFault1];
    const bool charging = bit(kRegChargerControl0, kEnChgBit) &&
                          !bit(kRegChargerControl0, kEnHizBit) && battery_.present() && !faulted;
    double wanted_ma = 0;
    // Once terminated, charging stays done until advance() sees the recharge threshold or a world
    // setter clears terminated_.
    if(charging && terminated_) {
        f.state = ChargeState::Done;
    } else if(charging) {
        const double open_circuit = battery_.open_circuit_mv();
        // Below 2200 mV trickle, below 71.4 % of the limit (2998.8 mV at 4200) pre-charge,
        // otherwise the constant-current and constant-voltage phases.
        if(open_circuit < kTrickleMv) {
            f.state = ChargeState::Trickle;
            wanted_ma = kTrickleMa;
        } else if(open_circuit < charge_limit_mv * kPrechargeThreshold) {
            f.state = ChargeState::PreCharge;
            // REG08's low 6 bits in 40 mA steps: the default 0xC3 holds 3 there, giving 120 mA.
            wanted_ma = (registers_[kRegPrechargeControl] & 0x3F) * kPrechargeStepMa;
        } else {
            const double fast_ma = (reg16(kRegChargeCurrentLimit) & 0x1FF) * 10.0;
            // The current that would put exactly the limit on the terminals: at 4100 mV
            // open-circuit, (4200 − 4100) / 0.1 Ω = 1000 mA.
            const double hold_ma = battery_.current_for_terminal_mv(charge_limit_mv);
            const double termination_ma =
                (registers_[kRegTerminationControl] & 0x1F) * kTerminationStepMa;
            // If holding the limit needs at least the fast current, charge at the fast current;
            // otherwise the voltage limit governs until the hold current falls below termination
            // with EN_TERM set.
            if(hold_ma >= fast_ma) {
                f.state = ChargeState::Fast;
                wanted_ma = fast_ma;
            } else if(hold_ma < termination_ma && bit(kRegChargerControl0, kEnTermBit)) {
                f.state = ChargeState::Done;
            } else {
                f.state = ChargeState::Taper;
                wanted_ma = std::max(hold_ma, 0.0);
            }
        }
    }
    const double available = input_available_ma();
    // IINDPM is reported whenever load plus wanted charge exceeds what the input gives.
    f.input_limited = load + wanted_ma > available;
    // Beyond what the input gives, the battery makes up the load.
    f.battery_ma = std::min(wanted_ma, available - load);
    // With no battery nothing can be drawn from it, so the shortfall is simply not delivered.
    if(!battery_.present()) f.battery_ma = std::max(f.battery_ma, 0.0);
    // What the converter delivers on the battery side, capped at the input's limit; input_ma
    // converts it back to VBUS through the efficiency.
    const double converted = std::min(load + std::max(f.battery_ma, 0.0), available);
    const double battery_side_mv = std::max(battery_.open_circuit_mv(), 3000.0);
    f.input_ma =
        supply_.voltage_mv ? converted * battery_side_mv / (supply_.voltage_mv * kEfficiency) : 0;
    return f;
}

void Bq25798Model::advance() {
    const uint64_t now = clock_();
    // terminated_ latches on the first Done step and is cleared once the open-circuit voltage
    // falls below the limit minus 200 mV (4000 mV at the default), so charging resumes.
    while(last_us_ < now) {
        const double step_us = std::min<double>(static_cast<double>(now - last_us_), kStepUs);
        flow_ = flow();
        if(flow_.state == ChargeState::Done) terminated_ = true;
        battery_.integrate(flow_.battery_ma, step_us / 1e6);
        const double charge_limit_mv = (reg16(kRegChargeVoltageLimit) & 0x7FF) * 10.0;
        if(terminated_ && battery_.open_circuit_mv() < charge_limit_mv - kRechargeMarginMv)
            terminated_ = false;
        last_us_ += static_cast<uint64_t>(step_us);
    }
    // Recomputed after the loop so flow_ matches the final state even when no time has passed.
    flow_ = flow();
    if(flow_.state == ChargeState::Done) terminated_ = true;
    // With ADC_EN clear the result registers keep their last values.
    if(bit(kRegAdcControl, kAdcEnBit)) refresh_adc();
}

void Bq25798Model::refresh_adc() {
    const bool vbus = supply_.present;
    const double battery_mv = battery_.present() ? battery_.terminal_mv(flow_.battery_ma) : 0;
    const double system_mv = vbus ? std::max(battery_mv, kMinSystemMv) : battery_mv;
    const double converter_ma = vbus ? load_ma_ + std::max(flow_.battery_ma, 0.0) : 0;
    put16(kRegIbusAdc, as_register(flow_.input_ma));
    put16(kRegIbatAdc, as_register(flow_.battery_ma));
    put16(kRegVbusAdc, as_register(vbus ? supply_.voltage_mv : 0));
    put16(kRegVac1Adc, as_register(vbus ? supply_.voltage_mv : 0));
    put16(kRegVbatAdc, as_register(battery_mv));
    put16(kRegVsysAdc, as_register(system_mv));
    // TS is counted in steps of 0.0976563 % of the bias: about 59.2 % at 25 °C gives 606.
    put16(kRegTsAdc, as_register(thermistor_percent(kAmbientCelsius) / 0.0976563));
    // TDIE in 0.5 °C steps: 1100 mA through the converter gives 25 + 8.8 = 33.8 °C, stored as 68.
    put16(kRegTdieAdc, as_register((kAmbientCelsius + converter_ma * kDieCelsiusPerMa) / 0.5));
}

void Bq25798Model::refresh_status(Actions& actions) {
    const bool vbus = supply_.present;
    const uint8_t vbus_bits = vbus ? kVbusPresent | kAc1Present | kPowerGood : 0;
    const uint8_t status_0 =
        static_cast<uint8_t>(vbus_bits | (vbus && flow_.input_limited ? kIindpm : 0));
    const uint8_t vbus_type =
        !vbus ? 0 : (supply_.current_ma <= kSdpMaxMa ? kVbusTypeSdp : kVbusTypeUnknownAdapter);
    // Fast charge from an adapter packs as 3 << 5 | 5 << 1 | 1 = 0x6B.
    const uint8_t status_1 = static_cast<uint8_t>(static_cast<uint8_t>(flow_.state) << 5 |
                                                  vbus_type << 1 | (vbus ? 1 : 0));
    const uint8_t status_2 = battery_.present() ? 1 : 0;

    // REG22 shares REG1B's bit positions, so the XOR of old and new status is the flag bits
    // directly.
    raise_flags(kRegFlag0, static_cast<uint8_t>(status_0 ^ registers_[kRegStatus0]), actions);
    const uint8_t changed_1 = status_1 ^ registers_[kRegStatus1];
    // REG1C changes fold into one flag per field, and REG1D's battery bit becomes REG23 bit 1.
    raise_flags(kRegFlag1,
                static_cast<uint8_t>(
                    (changed_1 & 0xE0 ? kChargeFlag : 0) | (changed_1 & 0x1E ? kVbusFlag : 0) |
                    (changed_1 & 0x01 ? kBc12DoneFlag : 0) |
                    ((status_2 ^ registers_[kRegStatus2]) & 1 ? kVbatPresentFlag : 0)),
                actions);
    // Stored only after the comparisons above, which need the old bytes.
    registers_[kRegStatus0] = status_0;
    registers_[kRegStatus1] = status_1;
    registers_[kRegStatus2] = status_2;
}

void Bq25798Model::raise_flags(uint8_t flag_reg, uint8_t bits, Actions& actions) {
    // Flags accumulate by OR until read; an interrupt is requested only for raised bits whose mask
    // bit, kMaskOffset registers above, is clear.
    if(!bits) return;
    registers_[flag_reg] |= bits;
    if(bits & ~registers_[flag_reg + kMaskOffset]) actions.interrupt = true;
}

void Bq25798Model::run(const Actions& actions) {
    // Run with the lock released, so a hook can call back into the model without blocking on its
    // non-recursive mutex.
    if(actions.interrupt && hooks_.interrupt) hooks_.interrupt();
    if(actions.power_off && hooks_.power_off) hooks_.power_off();
    if(actions.power_reset && hooks_.power_reset) hooks_.power_reset();
}

void Bq25798Model::set_supply(const UsbSupply& supply) {
    Actions actions;
    {
        std::lock_guard guard(lock_);
        // Time up to now is integrated with the old supply before the new one takes effect.
        advance();
        supply_ = supply;
        flow_ = flow();
        refresh_status(actions);
        if(powered_off_ && supply.present) {
            // Plugging in wakes the chip from ship or shutdown mode.
            powered_off_ = false;
            registers_[kRegChargerControl2] &= static_cast<uint8_t>(~kSdrvCtrlMask);
        } else if(!powered_off_) {
            // A shutdown or ship request waits for VBUS to go.
            apply_ship_fet(actions);
        }
    }
    run(actions);
}

void Bq25798Model::set_battery_present(bool present) {
    Actions actions;
    {
        std::lock_guard guard(lock_);
        advance();
        battery_.set_present(present);
        // Any battery change clears termination, so the charge phase is chosen afresh.
        terminated_ = false;
        flow_ = flow();
        refresh_status(actions);
    }
    run(actions);
}

void Bq25798Model::set_battery_level_percent(double percent) {
    Actions actions;
    {
        std::lock_guard guard(lock_);
        advance();
        battery_.set_level_percent(percent);
        terminated_ = false;
        flow_ = flow();
        refresh_status(actions);
    }
    run(actions);
}

void Bq25798Model::set_battery_open_circuit_mv(double mv) {
    Actions actions;
    {
        std::lock_guard guard(lock_);
        advance();
        battery_.set_open_circuit_mv(mv);
        terminated_ = false;
        flow_ = flow();
        refresh_status(actions);
    }
    run(actions);
}

void Bq25798Model::set_load_ma(uint32_t load_ma) {
    Actions actions;
    {
        std::lock_guard guard(lock_);
        advance();
        load_ma_ = load_ma;
        flow_ = flow();
        refresh_status(actions);
    }
    run(actions);
}

void Bq25798Model::set_missing(bool missing) {
    std::lock_guard guard(lock_);
    // Only gates transfers; no time is integrated here, and the next access catches up.
    missing_ = missing;
}

void Bq25798Model::set_stuck(uint8_t reg, std::optional<uint8_t> value) {
    std::lock_guard guard(lock_);
    if(value) {
        // The value applies to bus reads only; state() still copies the real register.
        stuck_[reg] = *value;
    } else {
        stuck_.erase(reg);
    }
}

void Bq25798Model::set_fault_bits(uint8_t fault_0, uint8_t fault_1) {
    Actions actions;
    {
        std::lock_guard guard(lock_);
        advance();
        // Fault flags rise only for bits newly set against the current fault registers; clearing
        // bits raises none.
        raise_flags(kRegFaultFlag0, static_cast<uint8_t>(fault_0 & ~registers_[kRegFault0]),
                    actions);
        raise_flags(kRegFaultFlag0 + 1, static_cast<uint8_t>(fault_1 & ~registers_[kRegFault1]),
                    actions);
        registers_[kRegFault0] = fault_0;
        registers_[kRegFault1] = fault_1;
        flow_ = flow();
        refresh_status(actions);
    }
    run(actions);
}

void Bq25798Model::clear_faults() {
    // set_fault_bits takes and releases the lock itself, so the lock is taken again only after it
    // returns.
    set_fault_bits(0, 0);
    std::lock_guard guard(lock_);
    missing_ = false;
    stuck_.clear();
}

Bq25798Model::State Bq25798Model::state() {
    Actions actions;
    State s;
    {
        std::lock_guard guard(lock_);
        // Advancing and refreshing status here can raise flags and an interrupt, but unlike a bus
        // read no flag is cleared.
        advance();
        refresh_status(actions);
        s.registers = registers_;
        s.missing = missing_;
        s.stuck = stuck_;
        s.supply = supply_;
        s.load_ma = load_ma_;
        s.adc_enabled = bit(kRegAdcControl, kAdcEnBit);
        s.charge_enabled = bit(kRegChargerControl0, kEnChgBit);
        s.input_current_limit_ma = (reg16(kRegInputCurrentLimit) & 0x1FF) * 10u;
        s.charge_current_limit_ma = (reg16(kRegChargeCurrentLimit) & 0x1FF) * 10u;
        s.charge_voltage_limit_mv = (reg16(kRegChargeVoltageLimit) & 0x7FF) * 10u;
        s.charge_state = flow_.state;
        s.input_current_limited = flow_.input_limited;
        s.battery_present = battery_.present();
        s.battery_level_percent = battery_.level_percent();
        s.battery_open_circuit_mv = battery_.open_circuit_mv();
        s.battery_mv = battery_.present() ? battery_.terminal_mv(flow_.battery_ma) : 0;
        s.battery_current_ma = flow_.battery_ma;
        s.input_current_ma = flow_.input_ma;
        s.powered_off = powered_off_;
    }
    run(actions);
    return s;
}

// flow() never yields TopOff; the trailing return covers values outside the enum.
const char* Bq25798Model::charge_state_name(ChargeState state) {
    switch(state) {
    case ChargeState::NotCharging:
        return "not charging";
    case ChargeState::Trickle:
        return "trickle";
    case ChargeState::PreCharge:
        return "pre-charge";
    case ChargeState::Fast:
        return "fast";
    case ChargeState::Taper:
        return "taper";
    case ChargeState::TopOff:
        return "top-off";
    case ChargeState::Done:
        return "done";
    }
    return "unknown";
}

}  // namespace sim
