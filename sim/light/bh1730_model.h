#pragma once

// The BH1730 ambient light sensor as the firmware meets it on the I2C bus.
// Written from the chip's register meanings, apart from the driver, so that
// the two check each other.
//
// Protocol: a write starts with a command byte. Bit 7 must be set (else no
// acknowledge). With bits 6:5 = 11 it is a special command (0xE4, software
// reset, puts the registers back to their defaults; the others are taken and
// do nothing); otherwise bits 4:0 set the register pointer, and further bytes
// of the write are stored from there on. Reads answer from the pointer,
// which advances with each byte.
//
// Registers: CONTROL 0x00 (bit 0 POWER, bit 1 ADC_EN, bits 2, 3 stored;
// bit 4 ADC_VALID read-only), TIMING 0x01 (default 0xDA), INTERRUPT 0x02,
// thresholds 0x03..0x06 (stored), GAIN 0x07 (bits 1:0: ×1, ×2, ×64, ×128),
// part ID 0x12 (0x70: part number 7, revision 0), DATA0 0x14..0x15 and DATA1
// 0x16..0x17 little-endian. Others read 0; writes to them are ignored.
//
// Measurement: while POWER and ADC_EN are set, each read of the data
// registers gives the conversion of the current illuminance at once (the
// integration time is not waited for) and sets ADC_VALID. Powered down the
// data read 0; powered with ADC_EN clear they keep the last conversion.
// Counts are proportional to gain × integration time (2.8 µs × 964 ×
// (256 − TIMING)); DATA0 = lux × gain × (time / 102.6 ms) / 0.5373 and
// DATA1 = 0.3 × DATA0, a light whose infrared share (0.3) puts the
// firmware's formula in the band 0.795 × DATA0 − 0.859 × DATA1, which gives
// the set lux back (within rounding of the counts: under 1 % from 20 lux
// at gain 1). Each channel saturates at 0xFFFF.
//
// Thread-safe: the firmware's transfers and the world's controls come from
// different threads.

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

#include "host_i2c.h"

namespace sim {

class Bh1730Model : public host::I2cDevice {
public:
    static constexpr size_t kRegisterCount = 0x18;
    static constexpr double kLuxMax = 100000.0;
    // DATA1 / DATA0 of the modelled light.
    static constexpr double kInfraredRatio = 0.3;

    struct State {
        double lux;
        bool missing;
        std::array<uint8_t, kRegisterCount> registers;  // as a read would see them
        uint16_t data0;
        uint16_t data1;
    };

    Bh1730Model();

    // host::I2cDevice: refused while the chip is missing.
    bool write(std::span<const uint8_t> data) override;
    bool read(std::span<uint8_t> data) override;

    // The world: the ambient illuminance, 0 to kLuxMax.
    void set_lux(double lux);
    // The chip does not acknowledge.
    void set_missing(bool missing);

    // What the world sees: the registers as a read would give them now.
    State state();

private:
    void reset_registers();
    bool measuring() const;
    void convert();
    uint8_t register_value(uint8_t reg) const;

    std::mutex lock_;
    std::array<uint8_t, kRegisterCount> registers_{};
    uint8_t pointer_ = 0;
    double lux_ = 0;
    bool missing_ = false;
};

}  // namespace sim
