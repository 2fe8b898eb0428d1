#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host_kernel.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"

namespace {

// Upper bounds only catch gross errors (wrong units): a loaded machine may
// wake a thread late, never early.
constexpr uint32_t kLateTicks = 50;

// Runs the test body at a different clock speed and restores real time.
class ScaledClock {
public:
    explicit ScaledClock(double scale) { host_clock_set_scale(scale); }
    ~ScaledClock() { host_clock_set_scale(1.0); }
};

}  // namespace

TEST(Kernel, TickIsAMillisecond) {
    EXPECT_EQ(tovi_kernel_get_tick_frequency(), 1000u);
    EXPECT_EQ(tovi_ms_to_ticks(250), 250u);
    EXPECT_TRUE(tovi_kernel_is_running());
}

TEST(Kernel, DelayMsSleepsOneTickMoreThanAsked) {
    uint32_t start = tovi_get_tick();
    tovi_delay_ms(5);
    uint32_t slept = tovi_get_tick() - start;
    EXPECT_GE(slept, 6u);
    EXPECT_LE(slept, 6 + kLateTicks);
}

TEST(Kernel, DelayTickSleepsExactlyToTheTickBoundary) {
    for(uint32_t ticks : {1u, 3u, 10u}) {
        uint32_t start = tovi_get_tick();
        tovi_delay_tick(ticks);
        uint32_t slept = tovi_get_tick() - start;
        EXPECT_GE(slept, ticks);
        EXPECT_LE(slept, ticks + kLateTicks);
    }
}

TEST(Kernel, DelayOfZeroOnlyYields) {
    auto start = std::chrono::steady_clock::now();
    tovi_delay_ms(0);
    tovi_delay_tick(0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLateTicks));
}

TEST(Kernel, ScaledClockRunsTimeFasterWithoutJumps) {
    auto real_start = std::chrono::steady_clock::now();
    uint32_t before = tovi_get_tick();
    {
        ScaledClock fast(200.0);
        uint32_t start = tovi_get_tick();
        // The tick goes on from where it was: no more than the real time
        // that passed (at most at the new speed) moved it.
        const auto passed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - real_start);
        EXPECT_LE(start - before, 2u + static_cast<uint32_t>(passed.count() * 200 / 1000))
            << "changing the scale must not move the tick";
        tovi_delay_ms(2000);
        EXPECT_GE(tovi_get_tick() - start, 2001u);
    }
    // 2000 ticks at 200 times real time: 10 ms of real time, not 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - real_start, std::chrono::milliseconds(1000));
}

TEST(Kernel, InterruptContextAndMaskingAreSeen) {
    EXPECT_FALSE(tovi_kernel_is_irq_or_masked());
    {
        HostIsrScope isr(15);
        EXPECT_TRUE(tovi_kernel_is_irq_or_masked());
    }
    uint32_t state = port_irq_mask();
    EXPECT_TRUE(tovi_kernel_is_irq_or_masked());
    port_irq_restore(state);
    EXPECT_FALSE(tovi_kernel_is_irq_or_masked());

    // Another host thread in an interrupt does not make this one an interrupt.
    std::thread other([] {
        HostIsrScope isr(16);
        EXPECT_TRUE(tovi_kernel_is_irq_or_masked());
    });
    other.join();
    EXPECT_FALSE(tovi_kernel_is_irq_or_masked());
}

TEST(Kernel, DelayMsFromAnInterruptWaitsWithoutTheScheduler) {
    HostIsrScope isr(15);
    auto start = std::chrono::steady_clock::now();
    tovi_delay_ms(3);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3));
}

TEST(KernelDeathTest, DelayTickFromAnInterruptStopsTheSystem) {
    EXPECT_CRASH(
        {
            HostIsrScope isr(15);
            tovi_delay_tick(1);
        },
        "\\[CRASH\\]\\[ISR SysTick\\] tovi_check failed");
}

TEST(KernelDeathTest, DelayTickWithInterruptsMaskedStopsTheSystem) {
    EXPECT_CRASH(
        {
            port_irq_mask();
            tovi_delay_tick(1);
        },
        "tovi_check failed");
}
