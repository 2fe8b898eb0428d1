// SPI on the simulated board: the bus's controller holds the bus mutex, the
// configuration in use and the device models behind the handles
// (host_spi.h). A transfer hands the bytes to the selected model and takes
// as long as the bytes need on the wire at the configured clock.

#include "tovi_hal_spi.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "host_clock.h"
#include "host_gpio.h"
#include "host_spi.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/mutex.h"
#include "tovi/core/thread.h"
#include "tovi_hal_bus.h"

namespace {

// Models the board's SPI bus: a controller holds the bus mutex, the clock gate, the preset in use
// and a map from bus handles to attached host device models. Acquiring locks the bus, marks the
// handle current, enables the clock gate, applies the handle's preset and pins, and then drives
// chip select low. Release undoes these steps in reverse order and must come from the thread that
// acquired the bus. A transmit gives the bytes and the data/command pin level to the attached
// device, if any, then sleeps for the time the bytes take at the preset's clock, cutting them
// short at the timeout. Devices are attached and detached under a separate std::mutex, independent
// of the bus mutex.
struct Attachment {
    std::shared_ptr<host::SpiDevice> device;
    const GpioPin* data_command = nullptr;
};

}  // namespace

struct ToviHalSpiController {
    explicit ToviHalSpiController(ToviHalBus clock_gate) : gate(clock_gate) {}

    ToviHalBus gate;  // the controller's clock gate
    // Allocated by the bus Init event and freed by Deinit; Lock requires it to exist.
    ToviMutex* mutex = nullptr;
    // Set by a handle's Activate and cleared by its Deactivate. Being atomic, it can be read
    // through spi_active_preset without taking the bus mutex.
    std::atomic<const ToviHalSpiPreset*> preset{nullptr};
    // Guards devices only. Being separate from the bus mutex, it lets attach and detach run
    // without holding the bus.
    std::mutex devices_lock;
    // Keyed by handle address, with at most one device per handle.
    std::map<const ToviHalSpiBusHandle*, Attachment> devices;
};

namespace {

constexpr const char* kTag = "ToviHalSpiConfig";
constexpr uint64_t kBitsPerByte = 8;

ToviHalSpiController g_controller_1{ToviHalBusSpi1};

void bus_event(ToviHalSpiBus* bus, ToviHalSpiBusEvent event) {
    ToviHalSpiController* controller = bus->controller;
    switch(event) {
    case ToviHalSpiBusEventInit:
        // A repeated Init keeps the existing mutex.
        if(!controller->mutex) controller->mutex = tovi_mutex_alloc(ToviMutexTypeNormal);
        break;
    case ToviHalSpiBusEventDeinit:
        // The pointer is cleared, so a Lock before the next Init stops the system.
        if(controller->mutex) tovi_mutex_free(controller->mutex);
        controller->mutex = nullptr;
        break;
    case ToviHalSpiBusEventLock:
        tovi_check(controller->mutex);
        tovi_check(tovi_mutex_acquire(controller->mutex, ToviWaitForever) == ToviStatusOk);
        break;
    case ToviHalSpiBusEventUnlock:
        tovi_check(tovi_mutex_release(controller->mutex) == ToviStatusOk);
        break;
    case ToviHalSpiBusEventActivate:
        tovi_hal_bus_enable(controller->gate);
        break;
    case ToviHalSpiBusEventDeactivate:
        tovi_hal_bus_disable(controller->gate);
        break;
    }
}

// Parks a pin as analog. Null pins, such as the back display's MISO, are skipped.
void park(const GpioPin* pin) {
    if(pin) tovi_hal_gpio_init_simple(pin, GpioModeAnalog);
}

void take(const GpioPin* pin) {
    if(pin) {
        // The SPI signals use alternate function 5 at very high speed.
        tovi_hal_gpio_init_ex(pin, GpioModeAltFunctionPushPull, GpioPullNo, GpioSpeedVeryHigh,
                              GpioAltFn5);
    }
}

// What every handle of the board does; only the preset differs.
void handle_event(ToviHalSpiBusHandle* handle,
                  ToviHalSpiBusHandleEvent event,
                  const ToviHalSpiPreset* preset) {
    switch(event) {
    case ToviHalSpiBusHandleEventInit:
        // The latch first: the line never dips while it becomes an output.
        tovi_hal_gpio_write(handle->cs, true);
        tovi_hal_gpio_init(handle->cs, GpioModeOutputPushPull, GpioPullNo, GpioSpeedVeryHigh);
        break;
    case ToviHalSpiBusHandleEventDeinit:
        park(handle->cs);
        break;
    case ToviHalSpiBusHandleEventActivate:
        // Publishing the preset on activation gives the transfers that follow this handle's clock
        // rate.
        handle->bus->controller->preset = preset;
        take(handle->sck);
        take(handle->mosi);
        take(handle->miso);
        break;
    case ToviHalSpiBusHandleEventDeactivate:
        park(handle->sck);
        park(handle->mosi);
        park(handle->miso);
        // The preset is cleared only after the pins are parked.
        handle->bus->controller->preset = nullptr;
        break;
    }
}

void back_display_event(ToviHalSpiBusHandle* handle, ToviHalSpiBusHandleEvent event) {
    handle_event(handle, event, &tovi_hal_spi_preset_back_display);
}

// The bus must be held through this handle by the calling thread.
void check_held(const ToviHalSpiBusHandle* handle) {
    tovi_check(handle);
    ToviHalSpiBus* bus = handle->bus;
    tovi_check(bus->controller->mutex);
    // The mutex owner is compared with the calling thread, so releasing or transmitting from any
    // thread other than the acquirer stops the system.
    tovi_check(tovi_mutex_get_owner(bus->controller->mutex) == tovi_thread_get_current_id());
    // The bus must also be held through this very handle, not through another handle on the same
    // bus.
    tovi_check(bus->current_handle == handle);
}

Attachment attachment_of(const ToviHalSpiBusHandle* handle) {
    ToviHalSpiController* controller = handle->bus->controller;
    std::lock_guard guard(controller->devices_lock);
    auto found = controller->devices.find(handle);
    // The attachment is copied out under the lock. The shared_ptr copy keeps the device alive even
    // if it is detached while the caller still uses it.
    return found == controller->devices.end() ? Attachment{} : found->second;
}

void select(const ToviHalSpiBusHandle* handle, bool selected) {
    // Chip select is active low: selecting writes false.
    tovi_hal_gpio_write(handle->cs, !selected);
    if(Attachment attached = attachment_of(handle); attached.device) {
        attached.device->select(selected);
    }
}

void wait_on_wire(uint64_t microseconds) {
    // host::clock_real_duration_us turns the wire time into the duration actually slept; a zero
    // wire time skips the sleep.
    if(microseconds > 0) std::this_thread::sleep_for(host::clock_real_duration_us(microseconds));
}

}  // namespace

extern "C" {

// The bus starts with no current handle; acquire sets one.
ToviHalSpiBus tovi_hal_spi_bus_1 = {&g_controller_1, nullptr, bus_event};

// The panel takes a clock cycle of 100 ns at the least.
const ToviHalSpiPreset tovi_hal_spi_preset_back_display = {
    .clock_hz = 10000000,
    .mode = 0,
    .lsb_first = false,
    .data_bits = 8,
};

ToviHalSpiBusHandle tovi_hal_spi_bus_handle_back_display = {
    .bus = &tovi_hal_spi_bus_1,
    .callback = back_display_event,
    .miso = nullptr,
    .mosi = &gpio_back_display_spi_sdin,
    .sck = &gpio_back_display_spi_sclk,
    .cs = &gpio_back_display_cs,
};

void tovi_hal_spi_config_init_early(void) {
    // The bus Init comes before the handle init so the mutex exists before any acquire; deinit
    // below runs the same steps in reverse.
    tovi_hal_spi_bus_1.callback(&tovi_hal_spi_bus_1, ToviHalSpiBusEventInit);
    tovi_hal_spi_bus_handle_init(&tovi_hal_spi_bus_handle_back_display);
}

void tovi_hal_spi_config_deinit_early(void) {
    tovi_hal_spi_bus_handle_deinit(&tovi_hal_spi_bus_handle_back_display);
    tovi_hal_spi_bus_1.callback(&tovi_hal_spi_bus_1, ToviHalSpiBusEventDeinit);
}

void tovi_hal_spi_config_init(void) {
    TOVI_LOG_I(kTag, "Init OK");
}

void tovi_hal_spi_bus_handle_init(ToviHalSpiBusHandle* handle) {
    tovi_check(handle);
    handle->callback(handle, ToviHalSpiBusHandleEventInit);
}

void tovi_hal_spi_bus_handle_deinit(ToviHalSpiBusHandle* handle) {
    tovi_check(handle);
    handle->callback(handle, ToviHalSpiBusHandleEventDeinit);
}

void tovi_hal_spi_acquire(ToviHalSpiBusHandle* handle) {
    tovi_check(handle);
    ToviHalSpiBus* bus = handle->bus;
    bus->callback(bus, ToviHalSpiBusEventLock);
    // With the mutex held, the bus must have no current handle; a handle left current stops the
    // system.
    tovi_check(bus->current_handle == nullptr);
    bus->current_handle = handle;
    bus->callback(bus, ToviHalSpiBusEventActivate);
    handle->callback(handle, ToviHalSpiBusHandleEventActivate);
    // Chip select goes low only after the clock gate, preset and pins are set up.
    select(handle, true);
}

void tovi_hal_spi_release(ToviHalSpiBusHandle* handle) {
    check_held(handle);
    ToviHalSpiBus* bus = handle->bus;
    // Deselects first and then reverses acquire. current_handle is cleared before unlocking, so
    // the next acquirer finds it empty.
    select(handle, false);
    handle->callback(handle, ToviHalSpiBusHandleEventDeactivate);
    bus->callback(bus, ToviHalSpiBusEventDeactivate);
    bus->current_handle = nullptr;
    bus->callback(bus, ToviHalSpiBusEventUnlock);
}

bool tovi_hal_spi_bus_tx(ToviHalSpiBusHandle* handle,
                         const uint8_t* data,
                         size_t size,
                         uint32_t timeout_ms) {
    check_held(handle);
    tovi_check(data && size > 0);
    std::span<const uint8_t> bytes{data, size};
    // Without a configuration the bytes take no time.
    const ToviHalSpiPreset* preset = handle->bus->controller->preset;
    uint64_t clock_hz = preset ? preset->clock_hz : 0;
    uint64_t timeout_us = uint64_t{timeout_ms} * 1000;
    // The wire time uses integer arithmetic. For example, 2000 bytes at 10 MHz take
    // 2000*8*1000000/10000000 = 1600 us.
    uint64_t wire_us = clock_hz ? size * kBitsPerByte * 1000000 / clock_hz : 0;
    // Small transfers round down: one byte at 10 MHz gives 8*1000000/10000000 = 0 us, so it counts
    // as in time even with a zero timeout.
    bool in_time = wire_us <= timeout_us;
    if(!in_time) {
        // Only the bytes that fit in the timeout reach the device. With a 1 ms timeout, the 2000
        // bytes above are cut to 1000*10000000/8000000 = 1250, the wait becomes 1000 us, and false
        // is returned.
        bytes = bytes.first(timeout_us * clock_hz / (kBitsPerByte * 1000000));
        wire_us = timeout_us;
    }
    Attachment attached = attachment_of(handle);
    if(attached.device && !bytes.empty()) {
        // The flag is the attached pin's level at the time of the transfer; a device attached
        // without that pin always gets false.
        bool data_command = attached.data_command && host::gpio_level(attached.data_command);
        // The device receives the bytes before the wait, that is, at the start of their wire time.
        attached.device->receive(bytes, data_command);
    }
    wait_on_wire(wire_us);
    return in_time;
}

}  // extern "C"

namespace host {

bool spi_attach(ToviHalSpiBusHandle* handle,
                std::shared_ptr<SpiDevice> device,
                const GpioPin* data_command) {
    tovi_check(handle && device);
    ToviHalSpiController* controller = handle->bus->controller;
    std::lock_guard guard(controller->devices_lock);
    // emplace keeps an existing attachment and returns false, so attaching a second device to the
    // same handle fails without replacing the first.
    return controller->devices.emplace(handle, Attachment{std::move(device), data_command}).second;
}

void spi_detach(ToviHalSpiBusHandle* handle) {
    tovi_check(handle);
    ToviHalSpiController* controller = handle->bus->controller;
    std::lock_guard guard(controller->devices_lock);
    // Erasing an absent handle does nothing; a copy already taken by attachment_of keeps its
    // device alive.
    controller->devices.erase(handle);
}

const ToviHalSpiPreset* spi_active_preset(ToviHalSpiBus* bus) {
    tovi_check(bus);
    return bus->controller->preset;
}

}  // namespace host
