// The power controls end to end: the real simulator, driven through the
// real control client.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>

#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;

double battery_level(const std::string& json_line) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(json_line.c_str()),
                                                         cJSON_Delete);
    if(!json) return -1;
    const cJSON* battery = cJSON_GetObjectItemCaseSensitive(json.get(), "battery");
    return cJSON_GetNumberValue(cJSON_GetObjectItemCaseSensitive(battery, "level_percent"));
}

}  // namespace

TEST(SimulatorCharger, AnswersJsonAndFollowsTheBatteryControls) {
    test::TempDir data;
    const std::string dir = data.path().string();
    // A thousand times faster: 2000 mA drain a 2000 mAh battery by 1 % in
    // 36 ms of real time.
    test::SimProcess sim({"--data", dir, "--time-scale", "1000"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    test::CtlResult set = test::run_ctl(dir, "battery level 50");
    EXPECT_EQ(set.status, 0) << set.output;
    test::CtlResult load = test::run_ctl(dir, "load 2000");
    EXPECT_EQ(load.status, 0) << load.output;

    test::CtlResult charger = test::run_ctl(dir, "charger");
    ASSERT_EQ(charger.status, 0) << charger.output;
    ASSERT_EQ(charger.output.find('\n'), charger.output.size() - 1) << charger.output;
    double level = battery_level(charger.output);
    EXPECT_GT(level, 0) << charger.output;
    EXPECT_LT(level, 50) << charger.output;

    test::CtlResult bad = test::run_ctl(dir, "battery level 500");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "error: the level is a percentage from 0 to 100\n");

    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();
}
