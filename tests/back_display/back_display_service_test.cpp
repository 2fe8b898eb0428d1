// The back display service over the panel model: frames go out only at the
// panel's frame signal and arrive pixel for pixel, contrast follows the
// brightness or the light, the brightness is kept across a restart, and
// sleep requests are counted.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "back_panel.h"
#include "host_gpio.h"
#include "loop_service.h"
#include "service_stand_ins.h"
#include "services/back_display/back_display_frame.h"
#include "services/back_display/back_display_i.h"
#include "ssd1320_model.h"
#include "storage_fixture.h"
#include "tovi/core/mutex.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"
#include "tovi_hal_spi.h"

namespace {

using namespace std::chrono_literals;
using State = sim::Ssd1320Model::State;
constexpr auto kPatience = 20s;

struct Service : test::LoopService<BackDisplaySrv> {
    explicit Service(std::string* appid)
        : LoopService(
              [appid] {
                  *appid = tovi_thread_get_appid(tovi_thread_get_current_id());
                  return back_display_alloc();
              },
              back_display_free) {}
};

using test::light_hub;
using test::publish_light_level;

std::vector<uint8_t> pattern(uint8_t seed) {
    std::vector<uint8_t> frame(SSD1320_WIDTH * SSD1320_HEIGHT);
    for(size_t i = 0; i < frame.size(); i++)
        frame[i] = static_cast<uint8_t>(i * 29 + (i / SSD1320_WIDTH) * 3 + seed);
    return frame;
}

class BackDisplay : public test::StorageTest {
protected:
    // Before the first test's heap figure: the bus mutex lives for good.
    static void SetUpTestSuite() {
        StorageTest::SetUpTestSuite();
        tovi_hal_spi_config_init_early();
        light_hub();
    }
    void SetUp() override {
        StorageTest::SetUp();
        panel = sim::back_panel_attach(sim::BackPanelFrameSignal::Manual);
    }
    void TearDown() override {
        sim::back_panel_detach();
        StorageTest::TearDown();
    }

    bool wait_until(const std::function<bool(const State&)>& done) {
        return panel->wait_until(done, kPatience);
    }
    bool wait_for_contrast(uint8_t contrast) {
        return wait_until([&](const State& s) { return s.contrast == contrast; });
    }
    // True when the panel shows `frame` after the 4-bit packing.
    bool shows(const std::vector<uint8_t>& frame) {
        for(int y = 0; y < SSD1320_HEIGHT; y++) {
            for(int x = 0; x < SSD1320_WIDTH; x++) {
                uint8_t given = frame[static_cast<size_t>(y) * SSD1320_WIDTH + x];
                if(panel->level_at(x, y) != given >> 4) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    return false;
                }
            }
        }
        return true;
    }
    std::filesystem::path config_file() const {
        return area("ext") / "apps_data" / appid / "config.json";
    }

    std::shared_ptr<sim::Ssd1320Model> panel;
    std::string appid;
};

TEST_F(BackDisplay, FramesGoOutOnlyAtThePulseAndTheNewestWins) {
    Service service(&appid);
    BackDisplaySrv* back_display = service.get();
    EXPECT_EQ(back_display_get_width(), 160u);
    EXPECT_EQ(back_display_get_height(), 80u);
    const uint64_t after_start = panel->state().data_bytes;

    // Without pulses nothing is sent, however many frames are drawn; a
    // contrast change behind the frames shows they were taken.
    for(uint8_t seed = 0; seed < 5; seed++)
        back_display_draw(back_display, pattern(seed).data());
    back_display_set_brightness(back_display, 40);
    ASSERT_TRUE(wait_for_contrast(back_display_contrast_fixed(40)));
    EXPECT_EQ(panel->state().data_bytes, after_start);

    sim::back_panel_pulse_frame_signal();
    // The frame arrives in pieces: wait for the whole of it.
    ASSERT_TRUE(wait_until(
        [&](const State& s) { return s.data_bytes == after_start + SSD1320_FRAME_SIZE; }));
    EXPECT_TRUE(shows(pattern(4)));

    // Sent: the service no longer listens to the pulses until a frame waits
    // (a still picture wakes nothing).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while(host::gpio_interrupt_armed(&gpio_back_display_fr) &&
          std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(host::gpio_interrupt_armed(&gpio_back_display_fr));
    // A second pulse with nothing new sends nothing.
    sim::back_panel_pulse_frame_signal();
    back_display_set_brightness(back_display, 41);
    ASSERT_TRUE(wait_for_contrast(back_display_contrast_fixed(41)));
    EXPECT_EQ(panel->state().data_bytes, after_start + SSD1320_FRAME_SIZE);

    const std::vector<uint8_t> stripes = [] {
        std::vector<uint8_t> frame(SSD1320_WIDTH * SSD1320_HEIGHT);
        for(size_t i = 0; i < frame.size(); i++)
            frame[i] = (i % 3) ? 0xFF : 0x00;
        return frame;
    }();
    back_display_draw(back_display, stripes.data());
    back_display_set_brightness(back_display, 42);
    ASSERT_TRUE(wait_for_contrast(back_display_contrast_fixed(42)));
    EXPECT_TRUE(host::gpio_interrupt_armed(&gpio_back_display_fr));
    sim::back_panel_pulse_frame_signal();
    ASSERT_TRUE(wait_until(
        [&](const State& s) { return s.data_bytes == after_start + 2 * SSD1320_FRAME_SIZE; }));
    EXPECT_TRUE(shows(stripes));
}

// A frame drawn while the service is taking the previous one in is swapped
// in with it; its own event must not swap the older frame back.
TEST_F(BackDisplay, AFrameDrawnWhileTheLastIsTakenInIsNotSwappedOutAgain) {
    Service service(&appid);
    BackDisplaySrv* back_display = service.get();
    const uint64_t after_start = panel->state().data_bytes;
    // The pulse counts once the service listens for it.
    auto pulse_when_armed = [] {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while(!host::gpio_interrupt_armed(&gpio_back_display_fr) &&
              std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sim::back_panel_pulse_frame_signal();
    };
    back_display_draw(back_display, pattern(1).data());
    pulse_when_armed();
    ASSERT_TRUE(wait_until(
        [&](const State& s) { return s.data_bytes == after_start + SSD1320_FRAME_SIZE; }));

    // The service takes an event in and waits for the buffers, held here
    // while a second frame is packed as back_display_draw packs it.
    tovi_mutex_acquire(back_display->buffers_mutex, ToviWaitForever);
    back_display_pack_frame(pattern(2).data(), back_display->data[back_display->draw_buffer]);
    back_display->frame_waiting = true;
    tovi_event_loop_set_custom_event(back_display->event_loop, BackDisplayEventFrameDrawn);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    back_display_pack_frame(pattern(3).data(), back_display->data[back_display->draw_buffer]);
    tovi_mutex_release(back_display->buffers_mutex);
    tovi_event_loop_set_custom_event(back_display->event_loop, BackDisplayEventFrameDrawn);

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pulse_when_armed();
    ASSERT_TRUE(wait_until(
        [&](const State& s) { return s.data_bytes == after_start + 2 * SSD1320_FRAME_SIZE; }));
    EXPECT_TRUE(shows(pattern(3)));
}

TEST_F(BackDisplay, ContrastFollowsTheLightInAutomaticAndTheBrightnessOtherwise) {
    Service service(&appid);
    BackDisplaySrv* back_display = service.get();
    EXPECT_EQ(back_display_get_brightness(back_display), BACK_DISPLAY_BRIGHTNESS_AUTO);
    EXPECT_EQ(panel->state().contrast, 7) << "automatic at light level 0";

    publish_light_level(10);
    EXPECT_TRUE(wait_for_contrast(118));
    back_display_set_brightness(back_display, 0);
    EXPECT_TRUE(wait_for_contrast(1));
    publish_light_level(3);
    back_display_set_brightness(back_display, 180);  // counts as 100
    EXPECT_TRUE(wait_for_contrast(118));
    EXPECT_EQ(back_display_get_brightness(back_display), 180);
    back_display_set_brightness(back_display, BACK_DISPLAY_BRIGHTNESS_AUTO);
    EXPECT_TRUE(wait_for_contrast(16)) << "the level that came while fixed";
}

TEST_F(BackDisplay, TheBrightnessIsSavedAndAppliedAtTheNextStart) {
    {
        Service service(&appid);
        back_display_set_brightness(service.get(), 100);
        ASSERT_TRUE(wait_for_contrast(118));
    }
    const std::string saved = get(config_file());
    EXPECT_NE(saved.find("\"brightness\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("100"), std::string::npos) << saved;

    panel = sim::back_panel_attach(sim::BackPanelFrameSignal::Manual);
    Service service(&appid);
    EXPECT_EQ(back_display_get_brightness(service.get()), 100);
    EXPECT_EQ(panel->state().contrast, 118);
}

TEST_F(BackDisplay, ThePanelStaysOffWhileAnySleepRequestIsLeft) {
    Service service(&appid);
    BackDisplaySrv* back_display = service.get();
    EXPECT_TRUE(panel->state().display_on);
    back_display_sleep_mode(back_display, true);
    back_display_sleep_mode(back_display, true);
    ASSERT_TRUE(wait_until([](const State& s) { return !s.display_on; }));
    back_display_sleep_mode(back_display, false);
    // A contrast change behind the wake shows it was handled.
    publish_light_level(10);
    ASSERT_TRUE(wait_for_contrast(118));
    EXPECT_FALSE(panel->state().display_on);
    back_display_sleep_mode(back_display, false);
    EXPECT_TRUE(wait_until([](const State& s) { return s.display_on; }));
}

}  // namespace
