// The whole road of a key and the link through the real simulator, its
// coprocessor program and the control client.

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

TEST(SimulatorIntercom, ALinkedCoprocessorTurnsAClickIntoKeyEventsAndKeepsTheLights) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--log-level", "debug"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    // Synchronised once the coprocessor says so.
    auto deadline = std::chrono::steady_clock::now() + kTimeout;
    test::CtlResult link;
    do {
        link = test::run_ctl(dir, "coproc");
    } while(link.output.find("running syncs 1") == std::string::npos &&
            std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(link.status, 0) << link.output;
    EXPECT_NE(link.output.find("running syncs 1"), std::string::npos) << link.output;

    test::CtlResult click = test::run_ctl(dir, "click ok");
    EXPECT_EQ(click.status, 0) << click.output;
    EXPECT_EQ(click.output, "");
    EXPECT_TRUE(sim.wait_for_output("key: InputKeyOk type: InputTypeRelease sequence: 1", kTimeout))
        << sim.output();
    size_t press = sim.output().find("key: InputKeyOk type: InputTypePress sequence: 1");
    size_t short_press = sim.output().find("key: InputKeyOk type: InputTypeShort sequence: 1");
    size_t release = sim.output().find("key: InputKeyOk type: InputTypeRelease sequence: 1");
    EXPECT_LT(press, short_press);
    EXPECT_LT(short_press, release);
    EXPECT_NE(release, std::string::npos);

    test::CtlResult lights = test::run_ctl(dir, "lights");
    EXPECT_EQ(lights.status, 0) << lights.output;
    EXPECT_EQ(lights.output, "preset 0 b 0 g 0 r 0 bytes 00 00 00 00 commands 0\n");

    test::CtlResult wrong = test::run_ctl(dir, "click nothing");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.output, "error: click takes a button: ok, back or start\n");

    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();
}

}  // namespace
