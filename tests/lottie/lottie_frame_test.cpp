// The frame timing's arithmetic: the timer's period from the frame rate,
// the position advanced by the time elapsed and wrapped once past the last
// frame, and the frame shown for a fractional position.

#include <gtest/gtest.h>

#include "services/lottie/lottie_i.h"

namespace {

TEST(LottieFrame, PeriodIsTheTruncatedFramePeriod) {
    const struct {
        float fps;
        uint32_t period;
    } cases[] = {{30.0f, 33}, {60.0f, 16}, {25.0f, 40}, {29.97f, 33}, {1.0f, 1000}, {1000.0f, 1}};
    for(const auto& c : cases) {
        EXPECT_EQ(lottie_frame_period(c.fps), c.period) << c.fps << " fps";
    }
}

TEST(LottieFrame, PositionFollowsTheTimeElapsedNotTheTicks) {
    // A late timer skips frames: 100 ms at 30 fps is three frames.
    EXPECT_FLOAT_EQ(lottie_frame_advance(0.0f, 100, 30.0f, 29.0f), 3.0f);
    EXPECT_FLOAT_EQ(lottie_frame_advance(3.0f, 33, 30.0f, 29.0f), 3.99f);
    EXPECT_FLOAT_EQ(lottie_frame_advance(5.0f, 0, 30.0f, 29.0f), 5.0f);
}

TEST(LottieFrame, PositionPastTheLastFrameWrapsOnce) {
    // 28 + 1.5 frames = 29.5, past frame 29: 0.5, which shows frame 1.
    const float wrapped = lottie_frame_advance(28.0f, 50, 30.0f, 29.0f);
    EXPECT_FLOAT_EQ(wrapped, 0.5f);
    EXPECT_EQ(lottie_frame_index(wrapped, 29.0f), 1U);
    // The last frame itself is not past it.
    EXPECT_FLOAT_EQ(lottie_frame_advance(29.0f, 0, 30.0f, 29.0f), 29.0f);
}

TEST(LottieFrame, IndexRoundsHalvesUpAndStopsAtTheLastFrame) {
    const struct {
        float position;
        float max_frame;
        size_t index;
    } cases[] = {{0.0f, 29.0f, 0},   {0.49f, 29.0f, 0},  {0.5f, 29.0f, 1},   {1.5f, 29.0f, 2},
                 {28.6f, 29.0f, 29}, {29.4f, 29.0f, 29}, {40.0f, 29.0f, 29}, {0.7f, 0.0f, 0}};
    for(const auto& c : cases) {
        EXPECT_EQ(lottie_frame_index(c.position, c.max_frame), c.index) << c.position;
    }
}

}  // namespace
