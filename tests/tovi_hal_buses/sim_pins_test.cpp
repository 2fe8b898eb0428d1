// The pin controls end to end: the real simulator, driven through the real
// control client.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Generous: the sanitizer builds start slowly.
constexpr auto kTimeout = 30s;

using test::CtlResult;
using test::run_ctl;

}  // namespace

TEST(SimulatorPins, AreReadDrivenAndListedThroughTheControlClient) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--time-scale", "10"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    // The charger's interrupt line idles high on the board's pull-up.
    CtlResult read = run_ctl(dir, "pin gpio_bq25798_irq");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "1\n");

    CtlResult drive = run_ctl(dir, "pin gpio_bq25798_irq 0");
    EXPECT_EQ(drive.status, 0) << drive.output;
    EXPECT_EQ(drive.output, "");

    read = run_ctl(dir, "pin gpio_bq25798_irq");
    EXPECT_EQ(read.output, "0\n");

    CtlResult list = run_ctl(dir, "pins");
    EXPECT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("gpio_bq25798_irq"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("gpio_log_usart_rx"), std::string::npos) << list.output;

    CtlResult unknown = run_ctl(dir, "pin gpio_nothing");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.output, "error: unknown pin gpio_nothing (see pins)\n");

    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();
}
