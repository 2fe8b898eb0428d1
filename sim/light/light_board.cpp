/*
 * Holds at most one BH1730 model in a lazily built, lock-guarded singleton and puts it on I2C bus
 * 1 at 0x52. Attach detaches any earlier model, records the new one, then attaches it to the bus.
 * Detach empties the slot under the lock.
 */
#include "light_board.h"

#include <mutex>
#include <utility>

#include "host_i2c.h"
#include "tovi_hal_i2c.h"

namespace sim {
namespace {

constexpr uint8_t kAddress = 0x52;

struct Board {
    std::mutex lock;
    std::shared_ptr<Bh1730Model> model;
};

Board& board() {
    static Board b;
    return b;
}

}  // namespace

std::shared_ptr<Bh1730Model> light_sensor_attach() {
    // Detaching first means two attaches never leave two models on the same address.
    light_sensor_detach();
    auto model = std::make_shared<Bh1730Model>();
    {
        std::lock_guard guard(board().lock);
        board().model = model;
    }
    host::i2c_attach(&tovi_hal_i2c_bus_1, kAddress, model);
    return model;
}

std::shared_ptr<Bh1730Model> light_sensor_model() {
    std::lock_guard guard(board().lock);
    return board().model;
}

void light_sensor_detach() {
    std::shared_ptr<Bh1730Model> model;
    {
        std::lock_guard guard(board().lock);
        model = std::move(board().model);
    }
    // The bus detach runs outside the lock and only if a model was held, so a second detach does
    // nothing.
    if(model) host::i2c_detach(&tovi_hal_i2c_bus_1, kAddress);
}

}  // namespace sim
