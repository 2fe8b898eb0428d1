// The loader, the desktop and the system's applications in the real
// simulator, driven through orvobar-ctl: the switch's defaults, a burst of
// moves, the default again after an application ends, the applications menu,
// software power off, and the front dimmed during a switch.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "png_read.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;

size_t count_of(const std::string& output, const std::string& text) {
    size_t found = 0;
    for(size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        found++;
    return found;
}

class LoaderSim : public testing::Test {
protected:
    void start(const std::string& time_scale) {
        sim.emplace(std::vector<std::string>{"--data", dir, "--time-scale", time_scale});
        ASSERT_TRUE(sim->started());
        ASSERT_TRUE(sim->wait_for_output("Starting Orvo", kTimeout)) << sim->output();
        // The switch reaches the firmware once the coprocessor's link runs.
        auto deadline = Clock::now() + kTimeout;
        while(ctl("coproc").find("link running") == std::string::npos) {
            ASSERT_LT(Clock::now(), deadline) << "the coprocessor's link never ran";
            std::this_thread::sleep_for(20ms);
        }
    }

    std::string ctl(const std::string& command) {
        test::CtlResult result = test::run_ctl(dir, command);
        EXPECT_EQ(result.status, 0) << command << ": " << result.output;
        return result.output;
    }

    // True once `text` has been printed `times` times.
    bool wait_for(const std::string& text, size_t times = 1) {
        return sim->wait_for_output(text, times, kTimeout);
    }

    size_t seen(const std::string& text) { return count_of(sim->output(), text); }

    // Plugs `kind` in and waits until the firmware's power view agrees.
    bool usb_seen(const std::string& kind, bool connected) {
        ctl("usb " + kind);
        const std::string expected =
            connected ? "\"usb_connected\":true" : "\"usb_connected\":false";
        auto deadline = Clock::now() + kTimeout;
        while(Clock::now() < deadline) {
            if(ctl("power").find(expected) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Polls front screenshots until `dark` is what the front shows.
    bool wait_front(bool dark) {
        const std::string path = (data.path() / "front.png").string();
        auto deadline = Clock::now() + kTimeout;
        while(Clock::now() < deadline) {
            ctl("screenshot front " + path);
            auto png = test::read_png(path, SPNG_FMT_RGB8);
            if(png && std::all_of(png->pixels.begin(), png->pixels.end(),
                                  [](uint8_t byte) { return byte == 0; }) == dark)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    test::TempDir data;
    const std::string dir = data.path().string();
    std::optional<test::SimProcess> sim;
};

TEST_F(LoaderSim, TheSwitchPicksTheApplicationAndTheDefaultReturnsAfterAnyEnd) {
    start("1");
    EXPECT_EQ(seen("Starting Orvo"), 1u);

    // A burst: only the last position counts, and its default restarts.
    ctl("switch apps");
    ctl("switch orvo");
    ASSERT_TRUE(wait_for("Starting Orvo", 2)) << sim->output();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(seen("Starting Orvo"), 2u) << sim->output();
    EXPECT_EQ(seen("Starting AppsMenu"), 0u) << sim->output();
    EXPECT_EQ(seen("App returned: 0"), 1u) << sim->output();

    // Back ends Orvo; the switch's default comes back after the dimming.
    auto clicked = Clock::now();
    ctl("click back");
    ASSERT_TRUE(wait_for("Starting Orvo", 3)) << sim->output();
    auto restart = Clock::now() - clicked;
    EXPECT_GE(restart, 300ms);
    EXPECT_LE(restart, 2000ms);
    EXPECT_EQ(seen("Application stopped. Free heap: "), 2u) << sim->output();

    // Each position's default.
    const std::pair<const char*, const char*> kPositions[] = {
        {"status", "Starting Dummy"},
        {"settings", "Starting Settings"},
        {"apps", "Starting AppsMenu"},
    };
    for(const auto& [position, started] : kPositions) {
        ctl(std::string("switch ") + position);
        EXPECT_TRUE(wait_for(started)) << position << "\n" << sim->output();
    }

    // The menu: Dummy is row 10 of the table, ten steps on; it ends with
    // Back and the menu returns.
    for(int step = 0; step < 10; step++)
        ctl("encoder 1");
    ctl("click ok");
    ASSERT_TRUE(wait_for("Starting Dummy", 2)) << sim->output();
    ctl("click back");
    ASSERT_TRUE(wait_for("Starting AppsMenu", 2)) << sim->output();

    // Off asks first; Ok is refused while USB is connected and powers the
    // board off without it.
    ctl("switch off");
    ASSERT_TRUE(wait_for("Starting Software Power Off")) << sim->output();
    ASSERT_TRUE(usb_seen("usb", true));
    const size_t returned = seen("App returned");
    ctl("click ok");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(seen("App returned"), returned) << sim->output();  // still asking
    EXPECT_EQ(seen("powered off"), 0u) << sim->output();
    ASSERT_TRUE(usb_seen("none", false));
    ctl("click ok");
    EXPECT_EQ(sim->wait_for_exit(kTimeout), 0) << sim->output();
    EXPECT_NE(sim->output().find("orvobar-sim: powered off"), std::string::npos) << sim->output();
}

// The clock runs at a quarter of real time, so that the dimmed moment lasts
// long enough to be caught by screenshots.
TEST_F(LoaderSim, TheFrontIsDimmedDuringASwitchAndLitAfter) {
    start("0.25");
    ASSERT_TRUE(wait_front(false));
    ctl("switch status");
    EXPECT_TRUE(wait_front(true));
    ASSERT_TRUE(wait_for("Starting Dummy")) << sim->output();
    EXPECT_TRUE(wait_front(false));
}

}  // namespace
