// The displays end to end: the real simulator with the GUI drawing both
// displays, driven through the real control client: screenshots of both,
// the back panel's contrast following the light, and the front matrix going
// dark with its supply line and coming back.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spng.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "png_read.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

double number(const cJSON* json, const char* display, const char* field) {
    // When the display or the field is missing, cJSON passes a null item along and
    // cJSON_GetNumberValue returns NaN. Every comparison with NaN is false, so a wait keeps
    // polling.
    return cJSON_GetNumberValue(cJSON_GetObjectItem(cJSON_GetObjectItem(json, display), field));
}

bool flag(const cJSON* json, const char* display, const char* field) {
    // A missing display or field reads as false.
    return cJSON_IsTrue(cJSON_GetObjectItem(cJSON_GetObjectItem(json, display), field));
}

class SimulatorDisplays : public testing::Test {
protected:
    void SetUp() override {
        // The simulator runs with its data in this test's temporary directory, at a time scale of
        // 10.
        sim_ = std::make_unique<test::SimProcess>(
            std::vector<std::string>{"--data", dir(), "--time-scale", "10"});
        ASSERT_TRUE(sim_->started());
        ASSERT_TRUE(sim_->wait_for_output("Startup complete", kTimeout)) << sim_->output();
    }
    void TearDown() override {
        // SIGINT must end the simulator with exit status 0.
        sim_->send_signal(SIGINT);
        EXPECT_EQ(sim_->wait_for_exit(kTimeout), 0) << sim_->output();
    }

    std::string dir() const { return data_.path().string(); }

    // Asks `displays` until `done` holds for its answer.
    bool wait_displays(const std::function<bool(const cJSON*)>& done, std::string* last) {
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while(std::chrono::steady_clock::now() < deadline) {
            // `displays` is asked every 20 ms. The last answer is kept so a failed wait can print
            // it.
            test::CtlResult shown = test::run_ctl(dir(), "displays");
            *last = shown.output;
            Json json(cJSON_Parse(shown.output.c_str()), cJSON_Delete);
            // `done` sees an answer only when the command succeeded and its output parses as JSON.
            // The parsed tree is freed on every pass.
            if(shown.status == 0 && json && done(json.get())) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // data_ is declared before sim_, so sim_ is destroyed first and the data directory outlives
    // the process object.
    test::TempDir data_;
    std::unique_ptr<test::SimProcess> sim_;
};

TEST_F(SimulatorDisplays, BothDisplaysAreDrawnAndScreenshotsReadBack) {
    std::string last;
    ASSERT_TRUE(wait_displays(
        // The panel's cleared memory, then the GUI's first frame.
        [](const cJSON* j) { return number(j, "back", "frames") >= 2 && flag(j, "back", "on"); },
        &last))
        << last;
    const std::string shot = data_.path() / "both.png";
    test::CtlResult taken = test::run_ctl(dir(), "screenshot both " + shot + " 2");
    ASSERT_EQ(taken.status, 0) << taken.output;
    auto png = test::read_png(shot, SPNG_FMT_RGB8);
    ASSERT_TRUE(png);
    // The combined screenshot must be 320x192.
    EXPECT_EQ(png->width, 320u);
    EXPECT_EQ(png->height, 192u);

    // An unknown display name fails with status 1, and the message lists the accepted names.
    test::CtlResult bad = test::run_ctl(dir(), "screenshot side " + shot);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "error: unknown display 'side' (displays: back, front, both)\n");
    // /proc/version cannot be written, so the screenshot must fail. Only the "error: " prefix is
    // checked.
    test::CtlResult read_only = test::run_ctl(dir(), "screenshot back /proc/version");
    EXPECT_EQ(read_only.status, 1);
    EXPECT_NE(read_only.output.find("error: "), std::string::npos) << read_only.output;
}

TEST_F(SimulatorDisplays, TheBackContrastFollowsTheLight) {
    std::string last;
    ASSERT_EQ(test::run_ctl(dir(), "light 0").status, 0);
    double dark = 0;
    // Once the GUI's first frame has followed the panel's cleared memory,
    // the service has set the panel up: its initialisation passes through
    // the panel's own contrast first.
    ASSERT_TRUE(wait_displays(
        [&](const cJSON* j) {
            // dark is updated on every poll, so it holds the contrast from the answer that ended
            // the wait.
            dark = number(j, "back", "contrast");
            return flag(j, "back", "on") && number(j, "back", "frames") >= 2;
        },
        &last))
        << last;
    // More light must raise the contrast above the dark value, and a return to 0 must bring it
    // back exactly to that value.
    ASSERT_EQ(test::run_ctl(dir(), "light 20000").status, 0);
    ASSERT_TRUE(
        wait_displays([&](const cJSON* j) { return number(j, "back", "contrast") > dark; }, &last))
        << last;
    ASSERT_EQ(test::run_ctl(dir(), "light 0").status, 0);
    ASSERT_TRUE(
        wait_displays([&](const cJSON* j) { return number(j, "back", "contrast") == dark; }, &last))
        << last;
    // A level of 100001 is refused with status 1.
    test::CtlResult bad = test::run_ctl(dir(), "light 100001");
    EXPECT_EQ(bad.status, 1);
}

TEST_F(SimulatorDisplays, TheFrontGoesDarkWithItsSupplyAndComesBack) {
    std::string last;
    ASSERT_TRUE(wait_displays(
        [](const cJSON* j) {
            // While the front is operating, 24 lines are lit. Without its supply it must show
            // none, and after power returns it must show all 24 again.
            return flag(j, "front", "operating") && number(j, "front", "lines_lit") == 24;
        },
        &last))
        << last;
    ASSERT_EQ(test::run_ctl(dir(), "display-power off").status, 0);
    ASSERT_TRUE(wait_displays(
        [](const cJSON* j) {
            return !flag(j, "front", "powered") && number(j, "front", "lines_lit") == 0;
        },
        &last))
        << last;
    ASSERT_EQ(test::run_ctl(dir(), "display-power on").status, 0);
    ASSERT_TRUE(wait_displays(
        [](const cJSON* j) {
            return flag(j, "front", "powered") && number(j, "front", "lines_lit") == 24;
        },
        &last))
        << last;
    // An argument other than on or off is refused with the usage text.
    test::CtlResult bad = test::run_ctl(dir(), "display-power half");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "error: usage: display-power <on|off>\n");
}

}  // namespace
