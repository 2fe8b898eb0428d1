// A front screenshot end to end: the real simulator with the front display
// service streaming to the LED chain model, driven through the real control
// client, and the PNG read back.

#include <gtest/gtest.h>
#include <spng.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "png_read.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;

std::optional<test::Png> read_rgb_png(const std::string& path) {
    return test::read_png(path, SPNG_FMT_RGB8);
}

TEST(SimulatorFrontDisplay, AScreenshotOfTheFrontMatrixComesFromTheChainModel) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Front Display Service started", kTimeout)) << sim.output();

    // The desktop starts the switch's application, whose first frame travels
    // down the chain: shots taken meanwhile show the warm-up's black frame.
    const std::string shot = (data.path() / "front.png").string();
    std::optional<test::Png> png;
    auto lit = [](const test::Png& image) {
        for(uint8_t value : image.pixels)
            if(value != 0) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    for(bool first = true;; first = false) {
        if(!first) std::this_thread::sleep_for(50ms);
        test::CtlResult taken = test::run_ctl(dir, "screenshot front " + shot + " 2");
        ASSERT_EQ(taken.status, 0) << taken.output;
        EXPECT_EQ(taken.output, "144x32 " + shot + "\n");
        png = read_rgb_png(shot);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, 144u);
        EXPECT_EQ(png->height, 32u);
        EXPECT_EQ(png->color_type, SPNG_COLOR_TYPE_TRUECOLOR);
        if(lit(*png) || std::chrono::steady_clock::now() >= deadline) break;
    }
    EXPECT_TRUE(lit(*png)) << "the application's frame never reached the chips";

    const std::string both = (data.path() / "both.png").string();
    test::CtlResult stacked = test::run_ctl(dir, "screenshot both " + both);
    ASSERT_EQ(stacked.status, 0) << stacked.output;
    auto both_png = read_rgb_png(both);
    ASSERT_TRUE(both_png);
    EXPECT_EQ(both_png->width, 160u);
    EXPECT_EQ(both_png->height, 96u);
}

}  // namespace
