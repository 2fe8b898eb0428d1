// The supervisor on the real simulator: each condition made through the
// world (the battery taken out or run down through the charger model, a card
// area damaged or the card pulled, the coprocessor's link broken), its
// warning on both displays against goldens, the keys it blocks, the storage
// repair with its restart, the critical battery's power-off after 30
// seconds, and the warnings leaving when their conditions end.
//
// The front's warning texts are wider than the matrix and scroll: its
// pictures may be caught a few pixels apart.

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <thread>

#include "sim_session_test.h"

namespace {

using namespace std::chrono_literals;

// The application under the warnings is animated; 90 % black lets a tenth
// of it through.
constexpr test::Tolerance kFrontTolerance = {0.05, 40, 16};
constexpr test::Tolerance kBackTolerance = {0.03, 8};
// The Orvo start screen once the warnings have gone.
constexpr test::Tolerance kCleared = {0.08, 64};

class SupervisorSim : public test::SimSessionTest {
protected:
    void start() {
        ASSERT_NO_FATAL_FAILURE(start_sim("Starting Orvo"));
        await("All partitions are OK");
    }
    // Both screens once the warning that `logged` announced is drawn.
    void shoot_warning(const std::string& logged, const std::string& name) {
        await(logged);
        std::this_thread::sleep_for(200ms);
        shoot(SUPERVISOR_GOLDEN_DIR, name, kFrontTolerance, kBackTolerance);
    }
    // The firmware's millisecond tick on the log line holding `text`.
    uint32_t tick_of(const std::string& text) {
        const std::string log = sim_->output();
        const size_t at = log.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        if(at == std::string::npos) return 0;
        const size_t line = log.rfind('\n', at) + 1;
        uint32_t tick = 0;
        std::from_chars(log.data() + line, log.data() + at, tick);
        return tick;
    }
    // A Start press reaches no application: the timer never starts.
    void expect_keys_blocked() {
        ctl("click start");
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(count("[OrvoTimer] \x1b[0mStarted"), 0u);
    }
};

TEST_F(SupervisorSim, AnAbsentBatteryHidesTheCriticalCountdownAndBlocksTheKeys) {
    ASSERT_NO_FATAL_FAILURE(start());
    ctl("battery absent");
    shoot_warning("Battery not present warning received", "battery_not_present");
    // Without a battery the charger reads it as critical too; that warning
    // waits behind, its countdown stopped.
    await("Battery critical warning received");
    expect_keys_blocked();
    ctl("clock 20");
    std::this_thread::sleep_for(2s);  // 40 s of device time
    ctl("clock 1");
    EXPECT_EQ(count("Battery critical timeout reached"), 0u);

    ctl("battery present");
    ctl("battery level 80");
    await("Battery present event received");
    await("Clearing battery critical warning");
    std::this_thread::sleep_for(1s);
    shoot(SUPERVISOR_GOLDEN_DIR, "cleared", kCleared, kCleared);
    expect_alive();
}

TEST_F(SupervisorSim, ACriticalBatteryPowersOffThirtySecondsLater) {
    ASSERT_NO_FATAL_FAILURE(start());
    ctl("battery voltage 3200");
    shoot_warning("Battery low warning received", "battery_low");
    ctl("battery voltage 3000");
    shoot_warning("Battery critical warning received", "battery_critical");
    ctl("clock 20");
    ASSERT_EQ(sim_->wait_for_exit(kTimeout), 0) << sim_->output();
    EXPECT_NE(sim_->output().find("orvobar-sim: powered off"), std::string::npos);
    const uint32_t warned = tick_of("Battery critical warning received");
    const uint32_t reached = tick_of("Battery critical timeout reached");
    EXPECT_GE(reached - warned, 30000u);
    // Never sooner; later only by what a loaded machine adds to 30 ticks of a
    // fast clock.
    EXPECT_LE(reached - warned, 33000u) << sim_->output();
}

TEST_F(SupervisorSim, TheLowWarningLeavesByItselfAndAChargerInTimeEndsTheCountdown) {
    ASSERT_NO_FATAL_FAILURE(start());
    ctl("clock 10");
    ctl("battery voltage 3200");
    await("Clearing battery low warning");
    const uint32_t low = tick_of("Battery low warning received");
    const uint32_t cleared = tick_of("Clearing battery low warning");
    EXPECT_GE(cleared - low, 5000u);
    // Never sooner; a loaded machine at a fast clock may add a little.
    EXPECT_LE(cleared - low, 7000u);

    ctl("battery voltage 3000");
    await("Battery critical warning received");
    ctl("usb usb");
    await("Clearing battery critical warning");
    std::this_thread::sleep_for(2s);  // 20 s of device time
    ctl("clock 1");
    EXPECT_EQ(count("Battery critical timeout reached"), 0u);
    std::this_thread::sleep_for(500ms);
    shoot(SUPERVISOR_GOLDEN_DIR, "cleared_on_usb", kCleared, kCleared);
    expect_alive();
}

TEST_F(SupervisorSim, ALostCoprocessorLinkBlocksTheKeysWithItsReason) {
    ASSERT_NO_FATAL_FAILURE(start());
    ctl("coproc-fault mute");
    ctl("coproc-fault resync");
    shoot_warning("Intercom error received: Externally requested sync failed", "intercom_error");
    expect_keys_blocked();
    ctl("click ok");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(count("OK pressed event received"), 0u);
}

struct StorageCase {
    const char* name;
    const char* control;
    const char* found;      // the start-up's log line
    const char* repaired;   // the repair's log line
    const char* next_boot;  // the check after the restart
};

class SupervisorStorage : public SupervisorSim, public testing::WithParamInterface<StorageCase> {};

TEST_P(SupervisorStorage, TheWarningBlocksAllButOkWhichRepairsAndRestarts) {
    const StorageCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    ctl(c.control);
    ctl("reset");
    shoot_warning(c.found, std::string("storage_") + c.name);
    expect_keys_blocked();
    ctl("click back");
    ctl("click ok");
    await(c.repaired);
    await("Rebooting...");
    await(c.next_boot, 2);  // the first came before the damage or with it
    expect_alive();
}

INSTANTIATE_TEST_SUITE_P(
    Areas,
    SupervisorStorage,
    testing::Values(
        // The main area is mounted only after the backup area passed: a
        // damaged backup area leaves neither, and the repair makes the
        // card's areas again.
        StorageCase{"damaged_backup", "sd damage backup", "No partitions found",
                    "Filesystem was successfully created", "All partitions are OK"},
        StorageCase{"no_external", "sd damage main", "External partition not found",
                    "External partition formatted successfully", "All partitions are OK"},
        // Nothing to format without a card: the failure is
        // logged and the device restarts all the same.
        StorageCase{"no_partitions", "sd absent", "No partitions found",
                    "Failed to make filesystem:", "No partitions found"}),
    [](const testing::TestParamInfo<StorageCase>& info) { return std::string(info.param.name); });

}  // namespace
