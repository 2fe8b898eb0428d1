/*
 * Sets up a GUI test environment. The suite setup creates the long-lived hubs and theme styles
 * once. Each test attaches the back panel and LED chain models, then starts the back display,
 * front display and GUI services in that order, publishing a record for each, and teardown undoes
 * this in reverse. `locked` brackets a body with the GUI lock, and `root` finds a layer's root
 * widget on one display. `wait_drawn` polls both frame buffers under that lock every 2 ms for up
 * to 20 seconds, and `wait_models_show_frames` uses it to compare the models with the GUI's
 * frames.
 */
#include "gui_fixture.h"

#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "gui_theme_styles.h"
#include "host_led_matrix.h"
#include "services/front_display/front_display_frame.h"
#include "tovi/core/record.h"
#include "tovi_hal_spi.h"

namespace test {

namespace {

// This is the upper bound on wait_drawn's polling.
constexpr auto kPatience = std::chrono::seconds(20);

// Each service publishes its record once its object exists, as the service
// bodies do.
template <typename Object>
std::unique_ptr<LoopService<Object>> start(Object* (*alloc)(),
                                           void (*free)(Object*),
                                           const char* record) {
    // The record is created only after the service's object exists, so the record always points at
    // a live object.
    auto service = std::make_unique<LoopService<Object>>(alloc, free);
    tovi_record_create(record, service->get());
    return service;
}

bool front_model_shows(const sim::LedChainModel& chain, const uint8_t* frame, uint8_t light_level) {
    std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> gamma{};
    // The gamma table is rebuilt for the brightness taken from light_level. Each LED word is then
    // compared with the table entry for its frame byte.
    front_display_gamma_build(front_display_brightness(light_level, 255), gamma.data());
    const std::vector<sim::LedChainModel::Words> words = chain.shown_words();
    for(size_t i = 0; i < words.size(); i++) {
        // Frame pixels are 3 bytes each, in blue, green, red order: pixel 2 uses bytes 6, 7 and 8.
        if(words[i].blue != gamma[frame[i * 3]] || words[i].green != gamma[frame[i * 3 + 1]] ||
           words[i].red != gamma[frame[i * 3 + 2]])
            return false;
    }
    return true;
}

bool back_model_shows(const sim::Ssd1320Model& panel, const uint8_t* frame) {
    for(int y = 0; y < SSD1320_HEIGHT; y++) {
        for(int x = 0; x < SSD1320_WIDTH; x++) {
            // The panel holds 4-bit levels, so only the top nibble of each frame byte counts: 0xA7
            // must show as level 10.
            if(panel.level_at(x, y) != frame[y * SSD1320_WIDTH + x] >> 4) return false;
        }
    }
    return true;
}

}  // namespace

void GuiTest::SetUpTestSuite() {
    StorageTest::SetUpTestSuite();
    // Before the first test's heap figure: these live for good.
    tovi_hal_spi_config_init_early();
    light_hub();
    input_hub();
    gui_theme_front_styles();
    gui_theme_back_styles();
}

void GuiTest::SetUp() {
    StorageTest::SetUp();
    // The models are attached before the display services start, so the services draw into them
    // from their first frame.
    panel = sim::back_panel_attach(sim::BackPanelFrameSignal::Running);
    chain = std::make_shared<sim::LedChainModel>();
    host::led_matrix_attach(chain);
    power = std::make_unique<PowerStandIn>();
    back_display = start(back_display_alloc, back_display_free, RECORD_BACK_DISPLAY);
    front_display = start(front_display_alloc, front_display_free, RECORD_FRONT_DISPLAY);
    gui_service = start(gui_alloc, gui_free, RECORD_GUI);
    gui = gui_service->get();
}

void GuiTest::TearDown() {
    // Each record is destroyed before its service object is freed, in the reverse of the start
    // order.
    tovi_record_destroy(RECORD_GUI);
    gui_service.reset();
    tovi_record_destroy(RECORD_FRONT_DISPLAY);
    front_display.reset();
    tovi_record_destroy(RECORD_BACK_DISPLAY);
    back_display.reset();
    power.reset();
    // The models are detached only after every service that drew into them is gone.
    host::led_matrix_attach(nullptr);
    sim::back_panel_detach();
    StorageTest::TearDown();
}

void GuiTest::locked(const std::function<void()>& body) {
    gui_lock(gui);
    body();
    gui_unlock(gui);
}

Widget* GuiTest::root(GuiLayerId layer, GuiDisplayId display) {
    return gui_layer_get_root_widget(gui_get_layer(gui, layer), display);
}

bool GuiTest::wait_drawn(
    const std::function<bool(const uint8_t* front, const uint8_t* back)>& drawn) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for(;;) {
        bool done = false;
        locked([&] {
            // Both buffers are read inside a single locked call.
            done = drawn(gui_display_get_frame_buffer(gui, GuiDisplayIdFront),
                         gui_display_get_frame_buffer(gui, GuiDisplayIdBack));
        });
        if(done) return true;
        // The deadline is checked only after a failed check, so at least one check always runs.
        if(std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool GuiTest::wait_models_show_frames(uint8_t light_level) {
    return wait_drawn([&](const uint8_t* front, const uint8_t* back) {
        // The back panel is compared only when the front chain already matches.
        return front_model_shows(*chain, front, light_level) && back_model_shows(*panel, back);
    });
}

}  // namespace test
