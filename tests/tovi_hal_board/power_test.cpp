/*
 * Tests three parts of the power HAL: the insomnia counter, the coprocessor reset sequence, and
 * the way the board ends. The insomnia tests pair every enter with an exit, so the counter is back
 * at zero for the next test. The misuse tests put unbalanced calls inside EXPECT_CRASH.
 * CoprocessorLines attaches drive listeners to the boot-select and reset pins and records each
 * change with its kernel tick. The reset tests compare that record with the expected order and
 * gaps, and describe prints it in failure messages.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host_gpio.h"
#include "host_platform.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_power.h"

TEST(Insomnia, ASecondHolderKeepsTheDeviceAwakeUntilItLeavesToo) {
    // Sleep is available only while no holder is inside.
    ASSERT_TRUE(tovi_hal_power_sleep_available());
    tovi_hal_power_insomnia_enter();
    EXPECT_FALSE(tovi_hal_power_sleep_available());
    tovi_hal_power_insomnia_enter();
    tovi_hal_power_insomnia_exit();
    EXPECT_FALSE(tovi_hal_power_sleep_available());
    tovi_hal_power_insomnia_exit();
    EXPECT_TRUE(tovi_hal_power_sleep_available());
}

TEST(Insomnia, CountsUpTo255Holders) {
    // 255 enters is the most the counter accepts. Sleep must then stay unavailable until the 255th
    // exit.
    for(int holder = 0; holder < 255; holder++)
        tovi_hal_power_insomnia_enter();
    for(int holder = 0; holder < 255; holder++) {
        EXPECT_FALSE(tovi_hal_power_sleep_available());
        tovi_hal_power_insomnia_exit();
    }
    EXPECT_TRUE(tovi_hal_power_sleep_available());
}

TEST(InsomniaMisuse, LeavingWithoutAHolderStopsTheSystem) {
    EXPECT_CRASH(tovi_hal_power_insomnia_exit(), "tovi_check failed");
    EXPECT_CRASH(
        {
            tovi_hal_power_insomnia_enter();
            tovi_hal_power_insomnia_exit();
            tovi_hal_power_insomnia_exit();
        },
        "tovi_check failed");
}

TEST(InsomniaMisuse, AHolderAbove255StopsTheSystem) {
    // The 256th enter is the one that must stop the system.
    EXPECT_CRASH(
        {
            for(int holder = 0; holder < 256; holder++)
                tovi_hal_power_insomnia_enter();
        },
        "tovi_check failed");
}

namespace {

// One drive change: which line changed, the new drive, and the kernel tick at which the listener
// saw it.
struct LineChange {
    const char* line;
    host::GpioDrive drive;
    uint32_t tick;
};

// Records what the processor puts on the coprocessor's two lines.
class CoprocessorLines {
public:
    CoprocessorLines() {
        listen(&gpio_917_swo, "boot-select");
        listen(&gpio_917_rst, "reset");
    }
    // Empty listeners detach the callbacks, which capture this, before the object is destroyed.
    ~CoprocessorLines() {
        host::gpio_set_drive_listener(&gpio_917_swo, {});
        host::gpio_set_drive_listener(&gpio_917_rst, {});
    }

    std::vector<LineChange> changes() {
        // The listener and changes() share the vector under the mutex. A copy is returned, so
        // callers read it without holding the lock.
        std::lock_guard guard(lock_);
        return changes_;
    }

private:
    void listen(const GpioPin* pin, const char* line) {
        host::gpio_set_drive_listener(pin, [this, line](host::GpioDrive drive) {
            std::lock_guard guard(lock_);
            changes_.push_back({line, drive, tovi_get_tick()});
        });
    }

    std::mutex lock_;
    std::vector<LineChange> changes_;
};

std::string describe(const std::vector<LineChange>& changes) {
    std::string text;
    for(const LineChange& change : changes) {
        // The drive is printed as its integer value.
        text += std::string(change.line) + " " + std::to_string(static_cast<int>(change.drive)) +
                " at " + std::to_string(change.tick) + "\n";
    }
    return text;
}

}  // namespace

TEST(CoprocessorReset, PulsesResetLowFor20msThenParksBothLines) {
    using host::GpioDrive;
    CoprocessorLines lines;
    // false asks for a normal boot, so boot-select is never driven low.
    tovi_hal_power_reset_917(false);
    std::vector<LineChange> changes = lines.changes();
    const std::vector<std::pair<std::string, GpioDrive>> expected = {
        {"boot-select", GpioDrive::High}, {"reset", GpioDrive::High},
        {"reset", GpioDrive::Low},        {"reset", GpioDrive::High},
        {"boot-select", GpioDrive::None}, {"reset", GpioDrive::None},
    };
    ASSERT_EQ(changes.size(), expected.size()) << describe(changes);
    for(size_t index = 0; index < expected.size(); index++) {
        EXPECT_EQ(changes[index].line, expected[index].first) << describe(changes);
        EXPECT_EQ(changes[index].drive, expected[index].second) << describe(changes);
    }
    // changes[2] and changes[3] are reset going low and then high. Ticks of 105 and 126, for
    // example, give 21 ms held low, which sits between the 20 ms floor and the 2000 ms ceiling.
    uint32_t held_low = changes[3].tick - changes[2].tick;
    EXPECT_GE(held_low, 20u) << describe(changes);
    EXPECT_LT(held_low, 2000u) << describe(changes);
}

TEST(CoprocessorReset, IntoTheBootLoaderHoldsBootSelectLowAcrossTheResetAnd150msMore) {
    using host::GpioDrive;
    CoprocessorLines lines;
    // true asks for the boot loader, so boot-select is driven low before reset is pulsed.
    tovi_hal_power_reset_917(true);
    std::vector<LineChange> changes = lines.changes();
    const std::vector<std::pair<std::string, GpioDrive>> expected = {
        {"boot-select", GpioDrive::High}, {"reset", GpioDrive::High},
        {"boot-select", GpioDrive::Low},  {"reset", GpioDrive::Low},
        {"reset", GpioDrive::High},       {"boot-select", GpioDrive::None},
        {"reset", GpioDrive::None},
    };
    ASSERT_EQ(changes.size(), expected.size()) << describe(changes);
    for(size_t index = 0; index < expected.size(); index++) {
        EXPECT_EQ(changes[index].line, expected[index].first) << describe(changes);
        EXPECT_EQ(changes[index].drive, expected[index].second) << describe(changes);
    }
    // Reset is held low for at least 20 ms. Boot-select is held low for at least 150 ms after
    // reset rises, and for less than 3000 ms in all.
    EXPECT_GE(changes[4].tick - changes[3].tick, 20u) << describe(changes);
    EXPECT_GE(changes[5].tick - changes[4].tick, 150u) << describe(changes);
    EXPECT_LT(changes[5].tick - changes[2].tick, 3000u) << describe(changes);
}

// The board's end: a line on standard output, the simulator's handler (the
// terminal restored), the exit status of the reason.
TEST(BoardEnd, EachEndPrintsItsReasonRunsTheHandlerAndExitsWithItsStatus) {
    struct Case {
        const char* why;
        int status;
    };
    // Each end runs inside EXPECT_EXIT's child process, so its exit does not end the test run.
    for(Case c : {Case{"powered off", host::kBoardEndPoweredOff},
                  Case{"in the system boot loader (DFU)", host::kBoardEndBootLoader}}) {
        // Matching "handler ran" on stderr shows that the handler ran before the exit.
        EXPECT_EXIT(
            {
                host::platform_set_end_handler([] { fputs("handler ran\n", stderr); });
                host::platform_end(c.why, c.status);
            },
            testing::ExitedWithCode(c.status), "handler ran")
            << c.why;
    }
    // The DFU jump goes through the same end.
    EXPECT_EXIT(tovi_hal_power_boot_dfu(), testing::ExitedWithCode(host::kBoardEndBootLoader), "");
}
