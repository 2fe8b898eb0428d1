// The front display service over the host board's refresh hardware and the
// LED chain model, with a stand-in for the power service: draws during a
// transfer collapse into one more transfer, the power line's edges stop and
// restart the hardware, and a brightness setting is saved and redraws.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_gpio.h"
#include "host_kernel.h"
#include "host_led_matrix.h"
#include "led_chain_model.h"
#include "loop_service.h"
#include "service_stand_ins.h"
#include "services/front_display/front_display_frame.h"
#include "services/front_display/front_display_i.h"
#include "storage_fixture.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"
#include "tovi_hal_gpio.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 20s;

using test::light_hub;
using test::PowerStandIn;

std::vector<uint8_t> pattern(uint8_t seed) {
    std::vector<uint8_t> frame(FRONT_DISPLAY_FRAME_SIZE);
    for(size_t i = 0; i < frame.size(); i++)
        frame[i] = static_cast<uint8_t>(i * 11 + (i / 216) * 7 + seed);
    return frame;
}

class FrontDisplay : public test::StorageTest {
protected:
    static void SetUpTestSuite() {
        StorageTest::SetUpTestSuite();
        light_hub();
    }
    void SetUp() override {
        StorageTest::SetUp();
        chain = std::make_shared<sim::LedChainModel>();
        host::led_matrix_attach(chain);
        power = std::make_unique<PowerStandIn>();
    }
    void TearDown() override {
        host_clock_set_scale(1.0);
        power.reset();
        host::led_matrix_attach(nullptr);
        StorageTest::TearDown();
    }
    // True once the chips show `frame` at `brightness`.
    bool shown(const std::vector<uint8_t>& frame, uint8_t brightness) const {
        std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> gamma{};
        front_display_gamma_build(brightness, gamma.data());
        std::vector<sim::LedChainModel::Words> words = chain->shown_words();
        for(size_t i = 0; i < words.size(); i++) {
            if(words[i].blue != gamma[frame[i * 3]] || words[i].green != gamma[frame[i * 3 + 1]] ||
               words[i].red != gamma[frame[i * 3 + 2]])
                return false;
        }
        return true;
    }
    bool wait_shown(const std::vector<uint8_t>& frame, uint8_t brightness) const {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while(!shown(frame, brightness)) {
            if(std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::shared_ptr<sim::LedChainModel> chain;
    std::unique_ptr<PowerStandIn> power;
};

using Service = test::LoopService<FrontDisplaySrv>;

TEST_F(FrontDisplay, DrawsDuringATransferCollapseIntoOneMoreTransferOfTheNewest) {
    Service service(front_display_alloc, front_display_free);
    FrontDisplaySrv* front_display = service.get();
    const unsigned after_start = chain->frames_received();
    EXPECT_EQ(after_start, 11u);
    // Slow kernel time: a 2.8 ms transfer lasts 280 ms, far longer than the
    // draws that follow the first.
    host_clock_set_scale(0.01);
    for(uint8_t seed = 0; seed < 5; seed++)
        front_display_draw(front_display, pattern(seed).data());
    host_clock_set_scale(1.0);
    ASSERT_TRUE(wait_shown(pattern(4), 25));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(chain->frames_received(), after_start + 2);
}

TEST_F(FrontDisplay, ThePowerLineStopsAndRestartsTheHardwareAndTheLastFrameReturns) {
    Service service(front_display_alloc, front_display_free);
    FrontDisplaySrv* front_display = service.get();
    const std::vector<uint8_t> first = pattern(1);
    front_display_draw(front_display, first.data());
    ASSERT_TRUE(wait_shown(first, 25));

    host::gpio_drive_from_outside(&gpio_front_display_power_en, false);
    host::gpio_wait_interrupts();
    const std::vector<uint8_t> second = pattern(2);
    front_display_draw(front_display, second.data());
    // Stopped: the scan lights nothing and nothing more is sent.
    for(const sim::LedChainModel::Words& w : chain->shown_words()) {
        ASSERT_EQ(w.red | w.green | w.blue, 0);
    }
    const unsigned while_off = chain->frames_received();

    host::gpio_release_from_outside(&gpio_front_display_power_en);
    host::gpio_wait_interrupts();
    ASSERT_TRUE(wait_shown(second, 25));
    // A restart warms up again (eleven transfers) before the frame.
    EXPECT_EQ(chain->frames_received(), while_off + 12);
}

TEST_F(FrontDisplay, ABrightnessSettingIsSavedAndRedrawsTheLastFrame) {
    Service service(front_display_alloc, front_display_free);
    FrontDisplaySrv* front_display = service.get();
    EXPECT_EQ(front_display_get_brightness_setting(front_display), 255);
    std::vector<uint8_t> white(FRONT_DISPLAY_FRAME_SIZE, 255);
    front_display_draw(front_display, white.data());
    ASSERT_TRUE(wait_shown(white, 25));
    front_display_set_brightness(front_display, 50);
    ASSERT_TRUE(wait_shown(white, 50));
    EXPECT_EQ(chain->shown_words()[0].red, 32767);
    EXPECT_EQ(front_display_get_brightness_setting(front_display), 50);
}

}  // namespace
