#pragma once

// The devices on the simulated board's SPI buses. A device model sits behind
// a handle's chip select and receives what the firmware sends through that
// handle, together with the level of the device's data/command line (the
// line beside the bus that tells commands from data, for display panels).
// The models are called in the firmware's thread while it holds the bus.
// Firmware code never includes this header.

#include <cstdint>
#include <memory>
#include <span>

#include "tovi_hal_gpio.h"
#include "tovi_hal_spi.h"

namespace host {

class SpiDevice {
public:
    virtual ~SpiDevice() = default;

    // Chip select went low (true) or back high (false).
    virtual void select(bool selected) { (void)selected; }
    // Bytes clocked out to the device; `data_command` is the level of its
    // data/command line meanwhile (low without one).
    virtual void receive(std::span<const uint8_t> bytes, bool data_command) = 0;
};

// Puts `device` behind the handle's chip select, with `data_command` as its
// data/command line (null for none). False when the handle has a device.
bool spi_attach(ToviHalSpiBusHandle* handle,
                std::shared_ptr<SpiDevice> device,
                const GpioPin* data_command = nullptr);
void spi_detach(ToviHalSpiBusHandle* handle);

// The configuration the bus runs with: the acquired handle's preset, or
// null while no handle is active.
const ToviHalSpiPreset* spi_active_preset(ToviHalSpiBus* bus);

}  // namespace host
