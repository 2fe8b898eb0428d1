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

struct CtlResult {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs orvobar-ctl to completion, at most 30 seconds.
CtlResult run_ctl(const std::string& data_dir, const std::string& command) {
    std::string line = std::string("timeout 30 ") + ORVOBAR_CTL_PATH + " --data " + data_dir + " " +
                       command + " 2>&1";
    CtlResult result;
    FILE* pipe = popen(line.c_str(), "r");
    if(!pipe) return result;
    char buffer[512];
    size_t got;
    while((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        result.output.append(buffer, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

TEST(SimulatorPins, AreReadDrivenAndListedThroughTheControlClient) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--time-scale", "10"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    CtlResult read = run_ctl(dir, "pin gpio_bq25798_irq");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "0\n");

    CtlResult drive = run_ctl(dir, "pin gpio_bq25798_irq 1");
    EXPECT_EQ(drive.status, 0) << drive.output;
    EXPECT_EQ(drive.output, "");

    read = run_ctl(dir, "pin gpio_bq25798_irq");
    EXPECT_EQ(read.output, "1\n");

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
