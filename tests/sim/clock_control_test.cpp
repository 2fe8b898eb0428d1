// The `clock` control on the real simulator: the scale read back, set at run
// time and refused out of range, through the real control client.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;

const std::string kRefused = "error: the time scale is a number from 0.01 to 1000\n";

TEST(SimulatorClock, ReadsSetsAndRefusesTheTimeScaleAtRunTime) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--time-scale", "10"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    test::CtlResult shown = test::run_ctl(dir, "clock");
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_EQ(shown.output, "10\n") << "the --time-scale option's value";

    for(const char* scale : {"0.01", "1000", "123.456789", "2.5"}) {
        SCOPED_TRACE(scale);
        test::CtlResult set = test::run_ctl(dir, std::string("clock ") + scale);
        EXPECT_EQ(set.status, 0) << set.output;
        EXPECT_EQ(set.output, "");
        EXPECT_EQ(test::run_ctl(dir, "clock").output, std::string(scale) + "\n");
    }

    for(const char* bad : {"0", "0.009", "1000.5", "-1", "ten", "5x", "inf", "nan", "1 2"}) {
        SCOPED_TRACE(bad);
        test::CtlResult refused = test::run_ctl(dir, std::string("clock ") + bad);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.output, kRefused);
    }
    EXPECT_EQ(test::run_ctl(dir, "clock").output, "2.5\n") << "a refused value changes nothing";
}

}  // namespace
