// I2C on the simulated board: the bus's controller holds the bus mutex and
// the device models attached at their addresses (host_i2c.h). A transfer is
// one call of the addressed model in the firmware's thread.

#include "tovi_hal_i2c.h"

#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "host_clock.h"
#include "host_i2c.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/mutex.h"
#include "tovi/core/thread.h"
#include "tovi_hal_bus.h"
#include "tovi_hal_gpio.h"

// Backs one I2C bus: the clock gate it switches, the mutex that serializes the bus's holders, and
// the device models found by address.
struct ToviHalI2cController {
    explicit ToviHalI2cController(ToviHalBus clock_gate) : gate(clock_gate) {}

    ToviHalBus gate;  // the controller's clock gate
    // Allocated on the bus's init event and freed on deinit; lock events check that it exists.
    ToviMutex* mutex = nullptr;
    // Guards only devices, so host code can attach and detach models while a bus holder is in the
    // middle of a transfer.
    std::mutex devices_lock;
    // Keyed by the 8-bit address with its low bit clear, e.g. a device at 7-bit address 0x6B sits
    // at 0xD6.
    std::map<uint8_t, std::shared_ptr<host::I2cDevice>> devices;
};

namespace {

constexpr const char* kTag = "ToviHalI2c";

ToviHalI2cController g_controller_1{ToviHalBusI2c1};

// Serves the bus's events: init and deinit manage the mutex, lock and unlock take and release it
// with no timeout, and activate and deactivate switch the clock gate.
void bus_event(ToviHalI2cBus* bus, ToviHalI2cBusEvent event) {
    ToviHalI2cController* controller = bus->controller;
    switch(event) {
    case ToviHalI2cBusEventInit:
        // A second init keeps the existing mutex.
        if(!controller->mutex) controller->mutex = tovi_mutex_alloc(ToviMutexTypeNormal);
        break;
    case ToviHalI2cBusEventDeinit:
        if(controller->mutex) tovi_mutex_free(controller->mutex);
        controller->mutex = nullptr;
        break;
    case ToviHalI2cBusEventLock:
        tovi_check(controller->mutex);
        tovi_check(tovi_mutex_acquire(controller->mutex, ToviWaitForever) == ToviStatusOk);
        break;
    case ToviHalI2cBusEventUnlock:
        tovi_check(tovi_mutex_release(controller->mutex) == ToviStatusOk);
        break;
    case ToviHalI2cBusEventActivate:
        tovi_hal_bus_enable(controller->gate);
        break;
    case ToviHalI2cBusEventDeactivate:
        tovi_hal_bus_disable(controller->gate);
        break;
    }
}

// Sets SDA and SCL to open-drain alternate function 4 on activation and returns them to analog on
// any other event.
void handle_1_event(ToviHalI2cBusHandle*, ToviHalI2cBusHandleEvent event) {
    // The bus has its pull-ups on the board.
    for(const GpioPin* pin : {&gpio_i2c_sda, &gpio_i2c_scl}) {
        if(event == ToviHalI2cBusHandleEventActivate) {
            tovi_hal_gpio_init_ex(pin, GpioModeAltFunctionOpenDrain, GpioPullNo, GpioSpeedVeryHigh,
                                  GpioAltFn4);
        } else {
            tovi_hal_gpio_init_simple(pin, GpioModeAnalog);
        }
    }
}

// The bus must be held through this handle by the calling thread.
void check_held(const ToviHalI2cBusHandle* handle) {
    tovi_check(handle);
    ToviHalI2cBus* bus = handle->bus;
    tovi_check(bus->controller->mutex);
    // The owner check ties the hold to the calling thread, and the current-handle check ties it to
    // this handle.
    tovi_check(tovi_mutex_get_owner(bus->controller->mutex) == tovi_thread_get_current_id());
    tovi_check(bus->current_handle == handle);
}

// Returns a shared_ptr copy, so the model stays alive through the whole transfer even if it is
// detached in the meantime.
std::shared_ptr<host::I2cDevice> device_at(ToviHalI2cController* controller, uint8_t address) {
    std::lock_guard guard(controller->devices_lock);
    auto found = controller->devices.find(address);
    return found == controller->devices.end() ? nullptr : found->second;
}

// One transfer: a write when nothing is read, a read when nothing is
// written, else both with a repeated start.
bool transfer(ToviHalI2cBusHandle* handle,
              uint8_t address,
              std::span<const uint8_t> tx,
              std::span<uint8_t> rx,
              uint32_t timeout_ms) {
    check_held(handle);
    // Addresses are in 8-bit form with the read/write bit clear.
    tovi_check((address & 1) == 0);
    std::shared_ptr<host::I2cDevice> device = device_at(handle->bus->controller, address);
    // A missing model at the address behaves like an unacknowledged transfer.
    if(!device) return false;
    uint64_t start = host::clock_microseconds();
    bool acknowledged;
    if(rx.empty()) {
        acknowledged = device->write(tx);
    } else if(tx.empty()) {
        acknowledged = device->read(rx);
    } else {
        acknowledged = device->write_read(tx, rx);
    }
    uint64_t elapsed_us = host::clock_microseconds() - start;
    // The timeout is checked only after the model returns, so a slow transfer still takes place
    // but reports failure, e.g. 5 ms allowed and 6200 us elapsed gives false.
    return acknowledged && elapsed_us <= uint64_t{timeout_ms} * 1000;
}

}  // namespace

extern "C" {

// The bus starts with no current handle, and the handle's event callback drives its pins.
ToviHalI2cBus tovi_hal_i2c_bus_1 = {&g_controller_1, nullptr, bus_event};
ToviHalI2cBusHandle tovi_hal_i2c_handle_1 = {&tovi_hal_i2c_bus_1, handle_1_event};

void tovi_hal_i2c_init_early(void) {
    tovi_hal_i2c_bus_1.callback(&tovi_hal_i2c_bus_1, ToviHalI2cBusEventInit);
}

void tovi_hal_i2c_deinit_early(void) {
    tovi_hal_i2c_bus_1.callback(&tovi_hal_i2c_bus_1, ToviHalI2cBusEventDeinit);
}

void tovi_hal_i2c_init(void) {
    TOVI_LOG_I(kTag, "Init OK");
}

// Takes the bus mutex, claims the bus for this handle, enables the clock and then sets up the
// pins; release undoes these steps in reverse order.
void tovi_hal_i2c_acquire(ToviHalI2cBusHandle* handle) {
    tovi_check(handle);
    ToviHalI2cBus* bus = handle->bus;
    bus->callback(bus, ToviHalI2cBusEventLock);
    // Crashes if, once the mutex is obtained, the bus already has a current handle.
    tovi_check(bus->current_handle == nullptr);
    bus->current_handle = handle;
    bus->callback(bus, ToviHalI2cBusEventActivate);
    handle->callback(handle, ToviHalI2cBusHandleEventActivate);
}

void tovi_hal_i2c_release(ToviHalI2cBusHandle* handle) {
    check_held(handle);
    ToviHalI2cBus* bus = handle->bus;
    handle->callback(handle, ToviHalI2cBusHandleEventDeactivate);
    bus->callback(bus, ToviHalI2cBusEventDeactivate);
    bus->current_handle = nullptr;
    bus->callback(bus, ToviHalI2cBusEventUnlock);
}

bool tovi_hal_i2c_tx(ToviHalI2cBusHandle* handle,
                     uint8_t address,
                     const uint8_t* data,
                     size_t size,
                     uint32_t timeout_ms) {
    // A zero-length write is allowed and reaches the model as an empty span.
    tovi_check(data || size == 0);
    return transfer(handle, address, {data, size}, {}, timeout_ms);
}

bool tovi_hal_i2c_rx(
    ToviHalI2cBusHandle* handle, uint8_t address, uint8_t* data, size_t size, uint32_t timeout_ms) {
    // Unlike a write, a read needs at least one byte, because an empty rx would be treated as a
    // write.
    tovi_check(data && size > 0);
    return transfer(handle, address, {}, {data, size}, timeout_ms);
}

bool tovi_hal_i2c_trx(ToviHalI2cBusHandle* handle,
                      uint8_t address,
                      const uint8_t* tx_data,
                      size_t tx_size,
                      uint8_t* rx_data,
                      size_t rx_size,
                      uint32_t timeout_ms) {
    tovi_check(tx_data && tx_size > 0);
    tovi_check(rx_data && rx_size > 0);
    return transfer(handle, address, {tx_data, tx_size}, {rx_data, rx_size}, timeout_ms);
}

bool tovi_hal_i2c_read_reg_8(
    ToviHalI2cBusHandle* handle, uint8_t address, uint8_t reg, uint8_t* data, uint32_t timeout_ms) {
    // A register read writes the register number and then reads one byte after a repeated start.
    return tovi_hal_i2c_trx(handle, address, &reg, 1, data, 1, timeout_ms);
}

bool tovi_hal_i2c_read_mem(ToviHalI2cBusHandle* handle,
                           uint8_t address,
                           uint8_t reg,
                           uint8_t* data,
                           size_t length,
                           uint32_t timeout_ms) {
    return tovi_hal_i2c_trx(handle, address, &reg, 1, data, length, timeout_ms);
}

bool tovi_hal_i2c_write_reg_8(
    ToviHalI2cBusHandle* handle, uint8_t address, uint8_t reg, uint8_t value, uint32_t timeout_ms) {
    const uint8_t bytes[] = {reg, value};
    return tovi_hal_i2c_tx(handle, address, bytes, sizeof(bytes), timeout_ms);
}

bool tovi_hal_i2c_write_reg_16(ToviHalI2cBusHandle* handle,
                               uint8_t address,
                               uint8_t reg,
                               uint16_t value,
                               uint32_t timeout_ms) {
    // The value is sent high byte first, e.g. 0x1234 to register 0x10 sends 0x10, 0x12, 0x34.
    const uint8_t bytes[] = {reg, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return tovi_hal_i2c_tx(handle, address, bytes, sizeof(bytes), timeout_ms);
}

}  // extern "C"

namespace host {

// Fails on an odd address and on an address that is already taken, leaving the model already
// attached there in place.
bool i2c_attach(ToviHalI2cBus* bus, uint8_t address, std::shared_ptr<I2cDevice> device) {
    tovi_check(bus && device);
    if(address & 1) return false;
    ToviHalI2cController* controller = bus->controller;
    std::lock_guard guard(controller->devices_lock);
    return controller->devices.emplace(address, std::move(device)).second;
}

// Detaching an address with nothing attached does nothing.
void i2c_detach(ToviHalI2cBus* bus, uint8_t address) {
    tovi_check(bus);
    ToviHalI2cController* controller = bus->controller;
    std::lock_guard guard(controller->devices_lock);
    controller->devices.erase(address);
}

}  // namespace host
