#pragma once

// SPI: buses shared by handles, one handle per device with its pins and its
// configuration (a preset). A handle is acquired around every sequence of
// transfers: that takes the bus mutex, applies the handle's configuration
// and selects the device (chip select low) until the release. Transfers are
// for threads, not interrupts.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tovi_hal_gpio.h"

#ifdef __cplusplus
extern "C" {
#endif

// The controller behind a bus; its layout belongs to the target.
typedef struct ToviHalSpiController ToviHalSpiController;

typedef struct ToviHalSpiBus ToviHalSpiBus;
typedef struct ToviHalSpiBusHandle ToviHalSpiBusHandle;

typedef enum {
    ToviHalSpiBusEventInit = 0,        // bring-up: the bus mutex is made
    ToviHalSpiBusEventDeinit = 1,      // the bus mutex is gone
    ToviHalSpiBusEventLock = 2,        // take the bus mutex
    ToviHalSpiBusEventUnlock = 3,      // give it back
    ToviHalSpiBusEventActivate = 4,    // controller clocked and on
    ToviHalSpiBusEventDeactivate = 5,  // controller off
} ToviHalSpiBusEvent;

typedef void (*ToviHalSpiBusEventCallback)(ToviHalSpiBus* bus, ToviHalSpiBusEvent event);

struct ToviHalSpiBus {
    ToviHalSpiController* controller;
    ToviHalSpiBusHandle* current_handle;  // the acquired handle, or null
    ToviHalSpiBusEventCallback callback;
};

typedef enum {
    ToviHalSpiBusHandleEventInit = 0,        // chip select configured, high
    ToviHalSpiBusHandleEventDeinit = 1,      // pins parked
    ToviHalSpiBusHandleEventActivate = 2,    // the preset applied, bus pins taken
    ToviHalSpiBusHandleEventDeactivate = 3,  // bus pins parked
} ToviHalSpiBusHandleEvent;

typedef void (*ToviHalSpiBusHandleEventCallback)(ToviHalSpiBusHandle* handle,
                                                 ToviHalSpiBusHandleEvent event);

struct ToviHalSpiBusHandle {
    ToviHalSpiBus* bus;
    ToviHalSpiBusHandleEventCallback callback;
    const GpioPin* miso;  // null when the device never answers
    const GpioPin* mosi;
    const GpioPin* sck;
    const GpioPin* cs;
};

// The configuration of the controller for one device.
typedef struct {
    uint32_t clock_hz;  // serial clock, at most the bus clock's half (80 MHz)
    uint8_t mode;       // 0 to 3: clock polarity (bit 1) and phase (bit 0)
    bool lsb_first;     // bit order on the wire
    uint8_t data_bits;  // bits per word, 4 to 16
} ToviHalSpiPreset;

// The board's bus, the back display on it and its configuration.
extern ToviHalSpiBus tovi_hal_spi_bus_1;
extern ToviHalSpiBusHandle tovi_hal_spi_bus_handle_back_display;
extern const ToviHalSpiPreset tovi_hal_spi_preset_back_display;

// Before the kernel: the buses' Init, then their handles' Init events.
// Bringing them up again keeps the buses as they are.
void tovi_hal_spi_config_init_early(void);
// The handles' Deinit, then the buses' Deinit events.
void tovi_hal_spi_config_deinit_early(void);
// In the Init thread: logs "Init OK".
void tovi_hal_spi_config_init(void);

// The handle's Init and Deinit events, for handles outside the board's set.
void tovi_hal_spi_bus_handle_init(ToviHalSpiBusHandle* handle);
void tovi_hal_spi_bus_handle_deinit(ToviHalSpiBusHandle* handle);

// Takes the bus for `handle`: bus Lock (waits forever), bus Activate, handle
// Activate, then chip select low. Not from interrupts.
void tovi_hal_spi_acquire(ToviHalSpiBusHandle* handle);
// Chip select high, handle Deactivate, bus Deactivate, bus Unlock. Only by
// the thread that acquired the handle.
void tovi_hal_spi_release(ToviHalSpiBusHandle* handle);

// Sends `size` bytes (at least one): true when all of them left within
// `timeout_ms`. Without the handle acquired by the calling thread, or with a
// null buffer, the system stops.
bool tovi_hal_spi_bus_tx(ToviHalSpiBusHandle* handle,
                         const uint8_t* data,
                         size_t size,
                         uint32_t timeout_ms);

#ifdef __cplusplus
}
#endif
