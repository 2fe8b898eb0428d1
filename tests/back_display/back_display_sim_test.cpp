// A back screenshot end to end: the real simulator, driven through the real
// control client, and the PNG read back.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "png_read.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;

TEST(SimulatorBackDisplay, AScreenshotOfTheBackPanelReadsBackAtItsScale) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();
    // The service brings the panel up in its own thread: wait for its supply.
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while(test::run_ctl(dir, "pin gpio_back_display_vcc_en").output != "1\n") {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the panel was never supplied";
        std::this_thread::sleep_for(10ms);
    }

    const std::string shot = (data.path() / "back.png").string();
    test::CtlResult taken = test::run_ctl(dir, "screenshot back " + shot + " 2");
    ASSERT_EQ(taken.status, 0) << taken.output;
    auto png = test::read_gray_png(shot);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 320u);
    EXPECT_EQ(png->height, 160u);
    EXPECT_EQ(png->pixels.size(), 320u * 160u);

    const std::string other = (data.path() / "side.png").string();
    test::CtlResult refused = test::run_ctl(dir, "screenshot side " + other);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("error: unknown display 'side'"), std::string::npos)
        << refused.output;
    EXPECT_FALSE(std::filesystem::exists(other));
}

}  // namespace
