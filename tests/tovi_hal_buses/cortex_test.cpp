/*
 * Checks the host's Cortex timing helpers, which count a fixed 160 instructions per microsecond. A
 * timer holds a start counter reading and a length in instructions, and the tests check its expiry
 * across the 32-bit counter wrap. A timer too long for the counter stops the system with a check
 * failure. Every jump type crashes on the host because there is no image to start.
 */
#include <gtest/gtest.h>

#include <string>

#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi_hal_cortex.h"

TEST(Cortex, RunsAt160InstructionsPerMicrosecond) {
    EXPECT_EQ(tovi_hal_cortex_instructions_per_microsecond(), 160u);
}

TEST(Cortex, TimerExpiresAfterItsLength) {
    // The argument is in microseconds: 250,000 µs × 160 gives 40,000,000 instructions in value.
    ToviHalCortexTimer timer = tovi_hal_cortex_timer_get(250 * 1000);
    EXPECT_EQ(timer.value, 250u * 1000 * 160);
    EXPECT_FALSE(tovi_hal_cortex_timer_is_expired(timer));
    tovi_delay_ms(250);
    EXPECT_TRUE(tovi_hal_cortex_timer_is_expired(timer));
    // A zero-length timer is already expired when created.
    EXPECT_TRUE(tovi_hal_cortex_timer_is_expired(tovi_hal_cortex_timer_get(0)));
}

TEST(Cortex, TimerIsRightAcrossTheCounterWrap) {
    // A zero-length timer serves only to read the current counter into start.
    uint32_t now = tovi_hal_cortex_timer_get(0).start;
    // Started just before the counter wrapped: its start is numerically
    // above the counter now.
    uint32_t elapsed = now + 1600;
    // now - elapsed is -1600 modulo 2^32, a start just below the wrap. now - start in unsigned
    // arithmetic then gives back elapsed, the ticks since that start.
    ToviHalCortexTimer started_before_wrap{now - elapsed, 0};
    ASSERT_GT(started_before_wrap.start, now);

    // A length 160 ticks below the elapsed count has expired; one a second (160,000,000 ticks)
    // beyond it has not.
    started_before_wrap.value = elapsed - 160;
    EXPECT_TRUE(tovi_hal_cortex_timer_is_expired(started_before_wrap));
    started_before_wrap.value = elapsed + 160 * 1000 * 1000;
    EXPECT_FALSE(tovi_hal_cortex_timer_is_expired(started_before_wrap));
}

TEST(Cortex, ATimerBeyondTheCounterRangeStopsTheSystem) {
    // 27,000,000 µs × 160 = 4,320,000,000 instructions, above the 32-bit maximum of 4,294,967,295,
    // so the check fires.
    EXPECT_CRASH(tovi_hal_cortex_timer_get(27 * 1000 * 1000), "tovi_check failed");
}

class CortexJump : public testing::TestWithParam<ToviHalCortexJumpType> {};

TEST_P(CortexJump, HasNoImageToStartOnTheHost) {
    EXPECT_CRASH(tovi_hal_cortex_jump(GetParam()), "Jump failed");
}

INSTANTIATE_TEST_SUITE_P(Types,
                         CortexJump,
                         testing::Values(ToviHalCortexJumpDFU,
                                         ToviHalCortexJumpSRAM,
                                         ToviHalCortexJumpFlash));
