#pragma once

// I2C: buses shared by handles. A handle is acquired (the bus mutex, waiting
// forever) around every sequence of transfers and released after it.
// Device addresses are in 8-bit form: the 7-bit address shifted left by one.
// Transfers are for threads, not interrupts.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The controller behind a bus; its layout belongs to the target.
typedef struct ToviHalI2cController ToviHalI2cController;

typedef struct ToviHalI2cBus ToviHalI2cBus;
typedef struct ToviHalI2cBusHandle ToviHalI2cBusHandle;

typedef enum {
    ToviHalI2cBusEventInit = 0,        // bring-up: the bus mutex is made
    ToviHalI2cBusEventDeinit = 1,      // the bus mutex is gone
    ToviHalI2cBusEventLock = 2,        // take the bus mutex
    ToviHalI2cBusEventUnlock = 3,      // give it back
    ToviHalI2cBusEventActivate = 4,    // controller clocked and on
    ToviHalI2cBusEventDeactivate = 5,  // controller off
} ToviHalI2cBusEvent;

typedef void (*ToviHalI2cBusEventCallback)(ToviHalI2cBus* bus, ToviHalI2cBusEvent event);

struct ToviHalI2cBus {
    ToviHalI2cController* controller;
    ToviHalI2cBusHandle* current_handle;  // the acquired handle, or null
    ToviHalI2cBusEventCallback callback;
};

typedef enum {
    ToviHalI2cBusHandleEventActivate = 0,    // the handle's pins and timing
    ToviHalI2cBusHandleEventDeactivate = 1,  // pins parked
} ToviHalI2cBusHandleEvent;

typedef void (*ToviHalI2cBusHandleEventCallback)(ToviHalI2cBusHandle* handle,
                                                 ToviHalI2cBusHandleEvent event);

struct ToviHalI2cBusHandle {
    ToviHalI2cBus* bus;
    ToviHalI2cBusHandleEventCallback callback;
};

// The board's bus, and the one handle on it (the light sensor and the
// charger).
extern ToviHalI2cBus tovi_hal_i2c_bus_1;
extern ToviHalI2cBusHandle tovi_hal_i2c_handle_1;

// Before the kernel: the buses' Init events. Bringing a bus up again keeps
// it as it is.
void tovi_hal_i2c_init_early(void);
// The buses' Deinit events.
void tovi_hal_i2c_deinit_early(void);
// In the Init thread: logs "Init OK".
void tovi_hal_i2c_init(void);

// Takes the bus for `handle`: bus Lock (waits forever), bus Activate, handle
// Activate. Not from interrupts.
void tovi_hal_i2c_acquire(ToviHalI2cBusHandle* handle);
// Handle Deactivate, bus Deactivate, bus Unlock. Only by the thread that
// acquired the handle.
void tovi_hal_i2c_release(ToviHalI2cBusHandle* handle);

// The transfers: true when every byte was acknowledged within `timeout_ms`;
// false on a missing acknowledge, a lost arbitration or a timeout, with the
// bus left usable. A transfer without the handle acquired by the calling
// thread, an odd address or a null buffer stops the system.

// Writes `size` bytes (0: only the address, to see whether a device answers).
bool tovi_hal_i2c_tx(ToviHalI2cBusHandle* handle,
                     uint8_t address,
                     const uint8_t* data,
                     size_t size,
                     uint32_t timeout_ms);
// Reads `size` bytes, at least one.
bool tovi_hal_i2c_rx(
    ToviHalI2cBusHandle* handle, uint8_t address, uint8_t* data, size_t size, uint32_t timeout_ms);
// Writes `tx_size` bytes, then reads `rx_size` after a repeated start.
bool tovi_hal_i2c_trx(ToviHalI2cBusHandle* handle,
                      uint8_t address,
                      const uint8_t* tx_data,
                      size_t tx_size,
                      uint8_t* rx_data,
                      size_t rx_size,
                      uint32_t timeout_ms);
// The register address byte, a repeated start, then one byte.
bool tovi_hal_i2c_read_reg_8(
    ToviHalI2cBusHandle* handle, uint8_t address, uint8_t reg, uint8_t* data, uint32_t timeout_ms);
// The register address byte, a repeated start, then `length` bytes.
bool tovi_hal_i2c_read_mem(ToviHalI2cBusHandle* handle,
                           uint8_t address,
                           uint8_t reg,
                           uint8_t* data,
                           size_t length,
                           uint32_t timeout_ms);
// The register address byte and the value.
bool tovi_hal_i2c_write_reg_8(
    ToviHalI2cBusHandle* handle, uint8_t address, uint8_t reg, uint8_t value, uint32_t timeout_ms);
// The register address byte and the value, high byte first.
bool tovi_hal_i2c_write_reg_16(
    ToviHalI2cBusHandle* handle, uint8_t address, uint8_t reg, uint16_t value, uint32_t timeout_ms);

#ifdef __cplusplus
}
#endif
