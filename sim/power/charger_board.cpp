/*
 * Keeps one charger model attached to the simulated board at a time, in a process-wide slot
 * guarded by a mutex. Attaching detaches any earlier model first, then links the new one to the
 * interrupt pin, the I2C bus and the USB supply listener. Detaching takes the model out of the
 * slot under the lock and undoes those links outside it.
 */
#include "charger_board.h"

#include <mutex>
#include <utility>

#include "host_clock.h"
#include "host_gpio.h"
#include "host_i2c.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_i2c.h"

namespace sim {
namespace {

constexpr uint8_t kAddress = 0xD6;

struct Board {
    std::mutex lock;
    std::shared_ptr<Bq25798Model> model;
};

Board& board() {
    static Board b;
    return b;
}

void pulse_interrupt_line() {
    // The edge detector latches the falling edge however short the pulse.
    host::gpio_drive_from_outside(&gpio_bq25798_irq, false);
    host::gpio_drive_from_outside(&gpio_bq25798_irq, true);
}

}  // namespace

std::shared_ptr<Bq25798Model> charger_attach(ChargerBoardHooks hooks) {
    // Releasing the old model first frees the bus address, the pin and the supply listener before
    // the new model claims them.
    charger_detach();
    auto model = std::make_shared<Bq25798Model>(
        [] { return host::clock_microseconds(); },
        Bq25798Model::Hooks{pulse_interrupt_line, std::move(hooks.power_off),
                            std::move(hooks.power_reset)});
    model->set_supply(usb_supply_get());
    // The line is set to its idle high level before the model can pulse it, so its first interrupt
    // is a falling edge.
    host::gpio_drive_from_outside(&gpio_bq25798_irq, true);
    {
        std::lock_guard guard(board().lock);
        board().model = model;
    }
    host::i2c_attach(&tovi_hal_i2c_bus_1, kAddress, model);
    // The listener holds only a weak reference, so it never keeps the model alive by itself; once
    // no owner remains, supply changes are dropped.
    std::weak_ptr<Bq25798Model> weak = model;
    usb_supply_on_change([weak](const UsbSupply& supply) {
        if(auto attached = weak.lock()) attached->set_supply(supply);
    });
    return model;
}

std::shared_ptr<Bq25798Model> charger_model() {
    std::lock_guard guard(board().lock);
    return board().model;
}

void charger_detach() {
    // The model is moved out under the lock and unlinked after it is released.
    std::shared_ptr<Bq25798Model> model;
    {
        std::lock_guard guard(board().lock);
        model = std::move(board().model);
    }
    // With nothing attached there is nothing to undo, so a second detach does nothing.
    if(!model) return;
    usb_supply_on_change({});
    host::i2c_detach(&tovi_hal_i2c_bus_1, kAddress);
    host::gpio_release_from_outside(&gpio_bq25798_irq);
}

}  // namespace sim
