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

// The power service in the simulator: a charger plugged in gives the board
// its contract and the charger its input limit; a battery drained from
// outside takes the service from normal to low, then to critical.
TEST(SimulatorPower, ADrainedBatteryGoesLowThenCritical) {
    test::TempDir data;
    const std::string dir = data.path().string();
    // Not faster: the charger's 50 ms transfer time-out shrinks with the
    // clock, and the sanitizer builds answer slowly.
    test::SimProcess sim({"--data", dir, "--time-scale", "20", "--log-level", "debug"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    ASSERT_EQ(test::run_ctl(dir, "battery level 15").status, 0);
    ASSERT_TRUE(sim.wait_for_output("Battery state transition: Normal -> Low", kTimeout))
        << sim.output();
    // 3 A out of 2000 mAh: a percent every 24 s of the board's time.
    ASSERT_EQ(test::run_ctl(dir, "load 3000").status, 0);
    ASSERT_TRUE(sim.wait_for_output("Battery state transition: Low -> Critical", kTimeout))
        << sim.output();

    test::CtlResult power = test::run_ctl(dir, "power");
    ASSERT_EQ(power.status, 0) << power.output;
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(power.output.c_str()),
                                                         cJSON_Delete);
    ASSERT_TRUE(json) << power.output;
    EXPECT_LT(cJSON_GetNumberValue(cJSON_GetObjectItem(json.get(), "battery_mv")), 3100)
        << power.output;
    EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItem(json.get(), "charging")));
    EXPECT_EQ(test::run_ctl(dir, "power now").output, "error: power takes no arguments\n");

    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();
}
