#pragma once

// BH1730 ambient light sensor on I2C (7-bit address 0x29). Every function
// takes the I2C bus handle the sensor sits on and acquires and releases the
// bus itself, so callers must not hold it. Each transfer has a 50 ms
// time-out. The functions return false when a transfer failed (the sensor
// did not answer or timed out); the bus stays usable. Threads only.

#include <stdbool.h>
#include <stdint.h>

#include "tovi_hal_i2c.h"

#ifdef __cplusplus
extern "C" {
#endif

// The sensor's address in 8-bit form.
#define BH1730_ADDRESS 0x52
#define BH1730_TIMEOUT_MS 50

// Powers the sensor up for continuous measurement at gain 1 and an
// integration time of 102.5696 ms. False when any write failed.
bool bh1730_init(ToviHalI2cBusHandle* handle);
// The raw visible-light channel (DATA0).
bool bh1730_read_raw_data0(ToviHalI2cBusHandle* handle, uint16_t* data);
// The raw infrared channel (DATA1).
bool bh1730_read_raw_data1(ToviHalI2cBusHandle* handle, uint16_t* data);
// Both channels in one read, turned into lux (bh1730_lux below).
bool bh1730_read_lux(ToviHalI2cBusHandle* handle, float* lux);

// The illuminance of one pair of readings at the configured gain and
// integration time; 0 when DATA0 is 0 or the infrared share is too high.
float bh1730_lux(uint16_t data0, uint16_t data1);

#ifdef __cplusplus
}
#endif
