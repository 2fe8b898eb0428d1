// The driver chain and column scan over the host board's refresh hardware
// with the LED chain model behind it: the warm-up's synchronisation
// commands and lines turned on, and frames drawn coming back out of the
// chips pixel for pixel as the gamma table's words at the brightness set.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host_led_matrix.h"
#include "led_chain_model.h"
#include "services/front_display/front_display_driver.h"
#include "services/front_display/front_display_frame.h"
#include "tovi/core/semaphore.h"

namespace {

// Upper bound, in milliseconds, on each wait in send_and_wait for the driver's update callback.
constexpr ToviWait kPatienceMs = 20000;

// Neighbouring bytes step by 13, and each 216-byte row (72 pixels of three bytes) shifts 5
// further, so rows differ; the seed makes successive frames differ. Bytes 300 to 302, pixel 100,
// are forced to black.
std::vector<uint8_t> pattern(uint8_t seed) {
    std::vector<uint8_t> frame(FRONT_DISPLAY_FRAME_SIZE);
    for(size_t i = 0; i < frame.size(); i++)
        frame[i] = static_cast<uint8_t>(i * 13 + (i / 216) * 5 + seed);
    // A black pixel among them.
    frame[300] = frame[301] = frame[302] = 0;
    return frame;
}

// Update callback: the driver hands back the semaphore registered with it, and releasing it wakes
// send_and_wait.
void on_load_done(void* context) {
    tovi_semaphore_release(static_cast<ToviSemaphore*>(context));
}

class FrontDisplayDriver : public ::testing::Test {
protected:
    // A fresh chain model is attached to the host LED matrix before any driver call, so each
    // test's counts and registers come from its own model.
    void SetUp() override {
        chain = std::make_shared<sim::LedChainModel>();
        host::led_matrix_attach(chain);
        done = tovi_semaphore_alloc(1, 0);
    }
    void TearDown() override {
        front_display_scan_deinit();
        front_display_driver_deinit();
        tovi_semaphore_free(done);
        host::led_matrix_attach(nullptr);
    }
    // The callback is registered before either start, and the scan starts before the driver; the
    // warm-up test reads the ten synchronisations as soon as this returns.
    void start(uint8_t brightness) {
        front_display_scan_init();
        front_display_driver_init(brightness);
        front_display_driver_set_update_callback(on_load_done, done);
        front_display_scan_start();
        front_display_driver_start();
    }
    void send_and_wait(const std::vector<uint8_t>& frame) {
        front_display_driver_send_frame(frame.data());
        ASSERT_EQ(tovi_semaphore_acquire(done, kPatienceMs), ToviStatusOk);
    }
    // Pixel i's bytes are blue, green, red at 3i, 3i+1 and 3i+2; each must equal the gamma word at
    // the given brightness.
    void expect_shown(const std::vector<uint8_t>& frame, uint8_t brightness) {
        std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> gamma{};
        front_display_gamma_build(brightness, gamma.data());
        std::vector<sim::LedChainModel::Words> words = chain->shown_words();
        for(size_t i = 0; i < words.size(); i++) {
            ASSERT_EQ(words[i].blue, gamma[frame[i * 3 + 0]]) << i;
            ASSERT_EQ(words[i].green, gamma[frame[i * 3 + 1]]) << i;
            ASSERT_EQ(words[i].red, gamma[frame[i * 3 + 2]]) << i;
        }
    }

    std::shared_ptr<sim::LedChainModel> chain;
    ToviSemaphore* done = nullptr;
};

TEST_F(FrontDisplayDriver, WarmUpConfiguresTheChipsSynchronisesTenTimesAndLightsTheLines) {
    start(100);
    EXPECT_EQ(chain->vsync_count(), 10u);
    for(int panel = 0; panel < 3; panel++) {
        EXPECT_EQ(chain->config(panel * 3 + 0, 1), 0x1730);
        EXPECT_EQ(chain->config(panel * 3 + 0, 2), 0x7FFF);  // red
        EXPECT_EQ(chain->config(panel * 3 + 1, 2), 0x73FF);  // green
        EXPECT_EQ(chain->config(panel * 3 + 2, 2), 0x5FFF);  // blue
        EXPECT_EQ(chain->config(panel * 3 + 2, 3), 0x41F7);
        EXPECT_EQ(chain->config(panel * 3 + 2, 4), 0x4001);
        for(int colour = 0; colour < 3; colour++)
            EXPECT_TRUE(chain->operating(panel * 3 + colour));
    }
    // Black after warm-up, lines on: a frame drawn now shows.
    expect_shown(std::vector<uint8_t>(FRONT_DISPLAY_FRAME_SIZE, 0), 100);
    const std::vector<uint8_t> frame = pattern(1);
    send_and_wait(frame);
    expect_shown(frame, 100);
    // Frames drawn after the warm-up add no synchronisation: the count stays at the warm-up's ten.
    EXPECT_EQ(chain->vsync_count(), 10u);
}

TEST_F(FrontDisplayDriver, TheNextFrameUsesTheBrightnessSetBeforeIt) {
    // Automatic brightness at light level 5 maps to 43, the same table the frame test checks.
    start(front_display_brightness(5, FRONT_DISPLAY_BRIGHTNESS_AUTO));
    const std::vector<uint8_t> first = pattern(2);
    send_and_wait(first);
    expect_shown(first, 43);
    // The new brightness applies to the next frame sent; level 12 maps to 100.
    front_display_driver_set_brightness(
        front_display_brightness(12, FRONT_DISPLAY_BRIGHTNESS_AUTO));
    const std::vector<uint8_t> second = pattern(3);
    send_and_wait(second);
    expect_shown(second, 100);
    // The same bytes sent again are encoded afresh: level 0 gives the floor of 25, so the
    // identical frame must now show at 25.
    front_display_driver_set_brightness(front_display_brightness(0, FRONT_DISPLAY_BRIGHTNESS_AUTO));
    send_and_wait(second);
    expect_shown(second, 25);
}

}  // namespace
