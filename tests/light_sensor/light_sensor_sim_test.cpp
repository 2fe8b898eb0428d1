// The light sensor end to end: the real simulator, its light set through
// the real control client.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;

TEST(SimulatorLight, AThousandLuxTakesTheServiceToLevelSeven) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--time-scale", "20", "--log-level", "debug"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    test::CtlResult set = test::run_ctl(dir, "light 1000");
    EXPECT_EQ(set.status, 0) << set.output;
    ASSERT_TRUE(sim.wait_for_output("Light level changed: 6 -> 7", kTimeout)) << sim.output();

    test::CtlResult bad = test::run_ctl(dir, "light 100001");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "error: the light is in lux from 0 to 100000\n");
    test::CtlResult shown = test::run_ctl(dir, "light");
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.output.find("\"lux\":1000"), std::string::npos) << shown.output;

    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();
}

}  // namespace
