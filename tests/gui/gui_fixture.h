#pragma once

// The GUI service over the real display services, which draw into the LED
// chain and panel models, with stand-ins for the light sensor, input and
// power services.

#include <functional>
#include <memory>

#include "back_panel.h"
#include "led_chain_model.h"
#include "loop_service.h"
#include "service_stand_ins.h"
#include "services/back_display/back_display_i.h"
#include "services/front_display/front_display_i.h"
#include "services/gui/gui_i.h"
#include "ssd1320_model.h"
#include "storage_fixture.h"

namespace test {

class GuiTest : public StorageTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs `body` on this thread under the GUI lock.
    void locked(const std::function<void()>& body);
    Widget* root(GuiLayerId layer, GuiDisplayId display);

    // True once `drawn` holds for the front and back frame buffers.
    bool wait_drawn(const std::function<bool(const uint8_t* front, const uint8_t* back)>& drawn);
    // True once both models show the GUI's current frames: the front after
    // its gamma table at the automatic brightness of `light_level`.
    bool wait_models_show_frames(uint8_t light_level = 0);

    std::shared_ptr<sim::Ssd1320Model> panel;
    std::shared_ptr<sim::LedChainModel> chain;
    std::unique_ptr<PowerStandIn> power;
    std::unique_ptr<LoopService<BackDisplaySrv>> back_display;
    std::unique_ptr<LoopService<FrontDisplaySrv>> front_display;
    std::unique_ptr<LoopService<Gui>> gui_service;
    Gui* gui = nullptr;
};

}  // namespace test
