// The status bar on the real simulator: its icons follow the battery's
// charge, charging and USB as the world changes them through the charger
// model and the USB port, and the sound icon follows the volume set in the
// settings application. Only the bar's columns of the back display, above
// the percentage, are compared with the goldens.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "png_read.h"
#include "screen_image.h"
#include "sim_session_test.h"

namespace {

using namespace std::chrono_literals;

constexpr int kBarX = 148;
constexpr int kBarWidth = 12;
// Above the percentage, which may still move by one while the pictures are
// taken (its text is checked where the bar is built).
constexpr uint32_t kBarHeight = 71;

class StatusBarSim : public test::SimSessionTest {
protected:
    // The bar's columns of the back display against goldens/`name`.png.
    void shoot_bar(const std::string& name) {
        test::ScreenShots shots;
        std::string error;
        ASSERT_TRUE(test::screens_take(dir_, shots_, name, shots, error)) << error;
        std::optional<test::Png> back = test::read_png(shots.back, SPNG_FMT_RGB8);
        ASSERT_TRUE(back);
        sim::ScreenImage bar{kBarWidth, static_cast<int>(kBarHeight), 3, {}};
        for(uint32_t y = 0; y < kBarHeight; y++) {
            const uint8_t* row = &back->pixels[(y * back->width + kBarX) * 3];
            bar.pixels.insert(bar.pixels.end(), row, row + kBarWidth * 3);
        }
        const std::string path = shots_ + "/" + name + "_bar.png";
        ASSERT_TRUE(sim::screen_image_write_png(bar, path, error)) << error;
        test::expect_matches_golden(path, STATUS_BAR_GOLDEN_DIR, name);
    }

    // The power service's view of the charge, once it has settled near
    // `level` (the same in three readings of the charger in a row): the
    // battery's load pulls the percentage a little below the model's level,
    // and the percentage moves towards it step by step.
    void await_charge(int level) {
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        int last = -1;
        int same = 0;
        for(;;) {
            std::smatch match;
            const std::string answer = test::run_ctl(dir_, "power").output;
            ASSERT_TRUE(std::regex_search(answer, match, std::regex("\"charge_percent\":([0-9]+)")))
                << answer;
            const int charge = std::stoi(match[1]);
            same = charge == last ? same + 1 : 0;
            last = charge;
            if(same == 2 && std::abs(charge - level) <= 5) break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << answer;
            std::this_thread::sleep_for(1100ms);  // one more reading of the charger
        }
        std::this_thread::sleep_for(300ms);
    }

    // Until the power service's view holds `field` at `value`.
    void await_power(const std::string& field, const std::string& value) {
        const std::regex pattern("\"" + field + "\":" + value + "[,}]");
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        std::string answer;
        while(!std::regex_search(answer = test::run_ctl(dir_, "power").output, pattern)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << answer;
            std::this_thread::sleep_for(50ms);
        }
        // The bar redraws in its own thread, then the GUI draws.
        std::this_thread::sleep_for(300ms);
    }
};

TEST_F(StatusBarSim, IconsFollowTheBatteryUsbAndTheVolume) {
    ASSERT_NO_FATAL_FAILURE(start_sim("Starting Orvo"));
    // Without a load the battery keeps its charge, so the percentage stays.
    ctl("load 0");
    ctl("battery level 80");
    await_charge(80);
    shoot_bar("bar_80");

    ctl("usb usb");
    await_power("charging", "true");
    shoot_bar("bar_usb_charging");

    ctl("usb none");
    await_power("usb_connected", "false");
    ctl("battery level 40");
    await_charge(40);
    shoot_bar("bar_40_no_usb");

    // The volume from the settings application: all the way down.
    ctl("switch settings");
    await("Starting Settings");
    std::this_thread::sleep_for(500ms);
    ctl("click ok");  // the main menu
    std::this_thread::sleep_for(500ms);
    ctl("click ok");  // the sound
    std::this_thread::sleep_for(500ms);
    ctl("encoder -20");
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    std::string volume;
    while(!std::regex_search(volume = read_file(card_path("apps_data/audio/audio.json")),
                             std::regex("\"volume\":\\s*0[,}\\s]"))) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << volume;
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(300ms);
    shoot_bar("bar_muted");
    expect_alive();
}

}  // namespace
