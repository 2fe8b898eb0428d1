#pragma once

// The devices on the simulated board's I2C buses. A device model attaches
// at its 8-bit address and answers the transfers the firmware makes there;
// an address without a device does not acknowledge. The models are called
// in the firmware's thread while it holds the bus, one transfer at a time.
// Firmware code never includes this header.

#include <cstdint>
#include <memory>
#include <span>

#include "tovi_hal_i2c.h"

namespace host {

class I2cDevice {
public:
    virtual ~I2cDevice() = default;

    // Each returns false to refuse (no acknowledge); the transfer then fails.
    // A model that takes longer than the firmware's timeout makes the
    // transfer time out.

    // A write: the bytes after the address (none for an address probe).
    virtual bool write(std::span<const uint8_t> data) = 0;
    // A read of data.size() bytes.
    virtual bool read(std::span<uint8_t> data) = 0;
    // A write, a repeated start, then a read. By default the two in turn.
    virtual bool write_read(std::span<const uint8_t> tx, std::span<uint8_t> rx) {
        return write(tx) && read(rx);
    }
};

// False when the address is odd or already taken.
bool i2c_attach(ToviHalI2cBus* bus, uint8_t address, std::shared_ptr<I2cDevice> device);
// The device stops answering; a transfer in progress finishes with it.
void i2c_detach(ToviHalI2cBus* bus, uint8_t address);

}  // namespace host
