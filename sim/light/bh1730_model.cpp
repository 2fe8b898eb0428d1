/*
 * Emulates the light sensor's register file over I2C. write either sets the register pointer and
 * stores bytes into the writable registers, or runs a special command. read and state first
 * refresh the data registers through convert when POWER and ADC_EN are both set, then answer
 * through register_value. Every public call holds lock_.
 */
#include "bh1730_model.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr uint8_t kCommand = 0x80;
constexpr uint8_t kSpecialMask = 0x60;
constexpr uint8_t kAddressMask = 0x1F;
constexpr uint8_t kSoftwareReset = 0xE4;

constexpr uint8_t kRegControl = 0x00;
constexpr uint8_t kRegTiming = 0x01;
constexpr uint8_t kRegGain = 0x07;
constexpr uint8_t kRegId = 0x12;
constexpr uint8_t kRegData0 = 0x14;
constexpr uint8_t kRegData1 = 0x16;
constexpr uint8_t kLastWritable = kRegGain;

constexpr uint8_t kPower = 1 << 0;
constexpr uint8_t kAdcEnable = 1 << 1;
constexpr uint8_t kAdcValid = 1 << 4;
constexpr uint8_t kControlWritable = 0x0F;
constexpr uint8_t kTimingDefault = 0xDA;
constexpr uint8_t kPartId = 0x70;

constexpr double kGains[] = {1, 2, 64, 128};
constexpr double kCycleMs = 0.0028 * 964;
constexpr double kReferenceMs = 102.6;
// What 0.795 × DATA0 − 0.859 × DATA1 gives per DATA0 count at the ratio.
constexpr double kLuxPerCount = 0.795 - 0.859 * Bh1730Model::kInfraredRatio;

uint16_t saturated(double counts) {
    return static_cast<uint16_t>(std::clamp(std::round(counts), 0.0, 65535.0));
}

}  // namespace

Bh1730Model::Bh1730Model() {
    reset_registers();
}

void Bh1730Model::reset_registers() {
    registers_.fill(0);
    registers_[kRegTiming] = kTimingDefault;
    registers_[kRegId] = kPartId;
}

bool Bh1730Model::measuring() const {
    return (registers_[kRegControl] & (kPower | kAdcEnable)) == (kPower | kAdcEnable);
}

void Bh1730Model::convert() {
    const double gain = kGains[registers_[kRegGain] & 0x03];
    const double time_ms = kCycleMs * (256 - registers_[kRegTiming]);
    // At 100 lux, gain 1 and default timing, data0 ≈ 186.06, which rounds to 186. DATA1 becomes 56
    // from the unrounded 55.8. Then 0.795 × 186 − 0.859 × 56 ≈ 99.8 lux.
    const double data0 = lux_ * gain * (time_ms / kReferenceMs) / kLuxPerCount;
    const uint16_t d0 = saturated(data0);
    const uint16_t d1 = saturated(data0 * kInfraredRatio);
    registers_[kRegData0] = static_cast<uint8_t>(d0);
    registers_[kRegData0 + 1] = static_cast<uint8_t>(d0 >> 8);
    registers_[kRegData1] = static_cast<uint8_t>(d1);
    registers_[kRegData1 + 1] = static_cast<uint8_t>(d1 >> 8);
    registers_[kRegControl] |= kAdcValid;
}

uint8_t Bh1730Model::register_value(uint8_t reg) const {
    if(reg >= kRegisterCount) return 0;
    const bool powered = registers_[kRegControl] & kPower;
    // Only DATA0 and DATA1 sit at or above 0x14, so while powered down they read 0 and the other
    // registers keep their values.
    if(reg >= kRegData0 && !powered) return 0;
    return registers_[reg];
}

bool Bh1730Model::write(std::span<const uint8_t> data) {
    std::lock_guard guard(lock_);
    if(missing_) return false;
    // A write with no bytes is acknowledged and changes nothing.
    if(data.empty()) return true;
    const uint8_t command = data[0];
    if(!(command & kCommand)) return false;
    if((command & kSpecialMask) == kSpecialMask) {
        if(command == kSoftwareReset) reset_registers();
        // Special commands leave the pointer where it was.
        return true;
    }
    pointer_ = command & kAddressMask;
    for(uint8_t value : data.subspan(1)) {
        if(pointer_ == kRegControl) {
            registers_[kRegControl] = static_cast<uint8_t>(
                (registers_[kRegControl] & ~kControlWritable) | (value & kControlWritable));
            // Only bits 0 to 3 are replaced, so ADC_VALID survives a write unless that write
            // clears POWER.
            if(!(value & kPower)) registers_[kRegControl] &= static_cast<uint8_t>(~kAdcValid);
        } else if(pointer_ <= kLastWritable) {
            registers_[pointer_] = value;
        }
        // The pointer wraps within 5 bits, from 0x1F to 0x00. Addresses from 0x18 up read 0 and
        // ignore writes.
        pointer_ = static_cast<uint8_t>((pointer_ + 1) & kAddressMask);
    }
    return true;
}

bool Bh1730Model::read(std::span<uint8_t> data) {
    std::lock_guard guard(lock_);
    if(missing_) return false;
    // Converting before the bytes are read means each read of the data sees the current lux and
    // sets ADC_VALID.
    if(measuring()) convert();
    for(uint8_t& byte : data) {
        byte = register_value(pointer_);
        pointer_ = static_cast<uint8_t>((pointer_ + 1) & kAddressMask);
    }
    return true;
}

void Bh1730Model::set_lux(double lux) {
    std::lock_guard guard(lock_);
    lux_ = std::clamp(lux, 0.0, kLuxMax);
}

void Bh1730Model::set_missing(bool missing) {
    std::lock_guard guard(lock_);
    missing_ = missing;
}

Bh1730Model::State Bh1730Model::state() {
    std::lock_guard guard(lock_);
    // As a read now would see them: a conversion reads the same at any time.
    if(measuring()) convert();
    State s{};
    s.lux = lux_;
    s.missing = missing_;
    for(uint8_t reg = 0; reg < kRegisterCount; reg++)
        s.registers[reg] = register_value(reg);
    s.data0 = static_cast<uint16_t>(s.registers[kRegData0] | (s.registers[kRegData0 + 1] << 8));
    s.data1 = static_cast<uint16_t>(s.registers[kRegData1] | (s.registers[kRegData1 + 1] << 8));
    return s;
}

}  // namespace sim
