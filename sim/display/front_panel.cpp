/*
 * Keeps the attached LedChainModel in a locked static record and hands it to the LED matrix port;
 * attaching replaces the earlier model, and detaching takes the port's sink away before dropping
 * the record's reference.
 */
#include "front_panel.h"

#include <mutex>
#include <utility>

#include "host_led_matrix.h"

namespace sim {
namespace {

struct Board {
    std::mutex lock;
    std::shared_ptr<LedChainModel> model;
};

Board& board() {
    static Board b;
    return b;
}

}  // namespace

std::shared_ptr<LedChainModel> front_panel_attach() {
    auto model = std::make_shared<LedChainModel>();
    {
        std::lock_guard guard(board().lock);
        board().model = model;
    }
    host::led_matrix_attach(model);
    return model;
}

std::shared_ptr<LedChainModel> front_panel_model() {
    std::lock_guard guard(board().lock);
    return board().model;
}

void front_panel_detach() {
    host::led_matrix_attach(nullptr);
    std::lock_guard guard(board().lock);
    board().model.reset();
}

}  // namespace sim
