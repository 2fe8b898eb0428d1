/*
 * Drives a BH1730 ambient light sensor over I2C. Init powers it on for continuous measuring with a
 * fixed 38-cycle integration time and gain 1. The read functions fetch the two 16-bit channel
 * counts, and bh1730_lux turns them into lux. Each call holds the bus through a Bus object only
 * for its own transfers.
 */
#include "bh1730.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

// A register access is the command byte 0x80 | register.
constexpr uint8_t kCommand = 0x80;
constexpr uint8_t kRegControl = 0x00;
constexpr uint8_t kRegTiming = 0x01;
constexpr uint8_t kRegGain = 0x07;
constexpr uint8_t kRegData0 = 0x14;
constexpr uint8_t kRegData1 = 0x16;

constexpr uint8_t kControlPowerAdcEnable = 0x03;  // POWER | ADC_EN: continuous
constexpr uint8_t kTiming38Cycles = 0xDA;         // 256 - 38 cycles: 102.5696 ms
constexpr uint8_t kGainX1 = 0x00;

// The lux formula is stated for 102.6 ms at gain 1.
constexpr float kIntegrationFactor = 102.6f / 102.5696f;

// The bus held for one call.
class Bus {
public:
    // The bus is acquired on construction and released on destruction, so a temporary Bus holds it
    // only until the end of its full expression.
    explicit Bus(ToviHalI2cBusHandle* handle) : handle_(handle) { tovi_hal_i2c_acquire(handle_); }
    ~Bus() { tovi_hal_i2c_release(handle_); }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    bool write(uint8_t reg, uint8_t value) {
        return tovi_hal_i2c_write_reg_8(handle_, BH1730_ADDRESS, kCommand | reg, value,
                                        BH1730_TIMEOUT_MS);
    }
    bool read(uint8_t reg, std::span<uint8_t> data) {
        return tovi_hal_i2c_read_mem(handle_, BH1730_ADDRESS, kCommand | reg, data.data(),
                                     data.size(), BH1730_TIMEOUT_MS);
    }

private:
    ToviHalI2cBusHandle* handle_;
};

uint16_t little_endian(const uint8_t* bytes) {
    // The low byte comes first, e.g. {0x34, 0x12} gives 0x1234.
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool read_word(ToviHalI2cBusHandle* handle, uint8_t reg, uint16_t* data) {
    std::array<uint8_t, 2> bytes{};
    if(!Bus(handle).read(reg, bytes)) return false;
    *data = little_endian(bytes.data());
    return true;
}

// The datasheet's piecewise formula, by the infrared share r = DATA1/DATA0.
struct Band {
    float r_below;
    float data0_factor;
    float data1_factor;
};
constexpr Band kBands[] = {
    {0.26f, 1.29f, 2.733f},
    {0.55f, 0.795f, 0.859f},
    {1.09f, 0.51f, 0.345f},
    {2.13f, 0.276f, 0.13f},
};

}  // namespace

extern "C" {

bool bh1730_init(ToviHalI2cBusHandle* handle) {
    Bus bus(handle);
    // The register writes stop at the first failure, and the later registers are left unwritten.
    return bus.write(kRegControl, kControlPowerAdcEnable) &&
           bus.write(kRegTiming, kTiming38Cycles) && bus.write(kRegGain, kGainX1);
}

bool bh1730_read_raw_data0(ToviHalI2cBusHandle* handle, uint16_t* data) {
    return read_word(handle, kRegData0, data);
}

bool bh1730_read_raw_data1(ToviHalI2cBusHandle* handle, uint16_t* data) {
    return read_word(handle, kRegData1, data);
}

bool bh1730_read_lux(ToviHalI2cBusHandle* handle, float* lux) {
    std::array<uint8_t, 4> bytes{};
    // One four-byte read covers DATA0 at 0x14 and DATA1 at 0x16, so both counts come from the same
    // transfer.
    if(!Bus(handle).read(kRegData0, bytes)) return false;
    *lux = bh1730_lux(little_endian(&bytes[0]), little_endian(&bytes[2]));
    return true;
}

float bh1730_lux(uint16_t data0, uint16_t data1) {
    // A zero DATA0 gives 0 lux and keeps the ratio below from dividing by zero.
    if(data0 == 0) return 0.0f;
    const float d0 = data0;
    const float d1 = data1;
    const float r = d1 / d0;
    // The first band whose bound exceeds r applies. E.g. data0 1000 and data1 100 give r 0.1, so
    // (1.29 * 1000 - 2.733 * 100) * kIntegrationFactor is about 1017 lux; an r of 2.13 or more
    // gives 0.
    for(const Band& band : kBands) {
        if(r < band.r_below)
            return (band.data0_factor * d0 - band.data1_factor * d1) * kIntegrationFactor;
    }
    return 0.0f;
}

}  // extern "C"
