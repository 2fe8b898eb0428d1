// The Lottie service with real animations and our slot box: sizes and
// frame rates read from the files, frames at the animation's rate on the
// kernel clock, a one-frame animation drawn once, no frames without a
// source or after the free, refused files with their log lines while the
// service goes on serving, and null arguments that stop the system.

#include <gtest/gtest.h>

#include <functional>

#include "lottie_service_fixture.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"

namespace {

using test::FrameSink;
using test::LottieServiceTest;

// Kernel time in which a stopped animation would have drawn several frames.
constexpr uint32_t kQuietMs = 200;

TEST_F(LottieServiceTest, RealAnimationLoadsWithItsSizeAndFrameRateAndDraws) {
    FrameSink sink;
    LottieServiceTask* adrock = task(&sink);
    // 690 x 913, 20 frames at 30 fps; fitted to the back display's height.
    ASSERT_TRUE(
        lottie_service_task_set_source_fit(adrock, card_real("adrock.json").c_str(), 160, 80));
    EXPECT_EQ(adrock->picture.width, 690U);
    EXPECT_EQ(adrock->picture.height, 913U);
    EXPECT_FLOAT_EQ(adrock->fps, 30.0f);
    EXPECT_FLOAT_EQ(adrock->max_frame, 19.0f);

    LottieServiceTaskInfo info{};
    ASSERT_TRUE(lottie_service_task_get_info(adrock, &info));
    EXPECT_EQ(info.canvas_width, 60);
    EXPECT_EQ(info.canvas_height, 80);
    EXPECT_EQ(info.canvas_buf_size, 60U * 80U * 4U);
    sink.set_frame_size(info.canvas_buf_size);

    ASSERT_TRUE(lottie_service_task_start(adrock));
    ASSERT_TRUE(sink.wait_for(2));
    EXPECT_EQ(tovi_event_loop_timer_get_interval(adrock->timer), 33U);
    EXPECT_GT(test::opaque_pixels(sink.last_frame()), 100U);
}

TEST_F(LottieServiceTest, FitsTheCanvasToABoxKeepingTheShape) {
    // 1920 x 1080: far above the canvas limit at its own size, fine on a
    // display.
    const std::string dalek = card_real("dalek.json");
    LottieServiceTask* fitted = task();
    EXPECT_FALSE(lottie_service_task_set_source(fitted, dalek.c_str()));
    ASSERT_TRUE(lottie_service_task_set_source_fit(fitted, dalek.c_str(), 160, 80));
    LottieServiceTaskInfo info{};
    ASSERT_TRUE(lottie_service_task_get_info(fitted, &info));
    EXPECT_EQ(info.canvas_width, 142);
    EXPECT_EQ(info.canvas_height, 80);
}

TEST_F(LottieServiceTest, FramesFollowTheFrameRateOnTheKernelClock) {
    FrameSink sink;
    LottieServiceTask* box = task(&sink);
    ASSERT_TRUE(load(box, card_file("box.json", test::slot_box()), &sink));
    const uint32_t started = tovi_get_tick();
    ASSERT_TRUE(lottie_service_task_start(box));

    // The first frame at the start, then the timer's, one every 33 ms from
    // the start: the k-th never sooner than k periods after it, and not
    // much later on a loaded machine (any one of them may come late).
    constexpr size_t kFrames = 11;
    ASSERT_TRUE(sink.wait_for(kFrames));
    const uint32_t last = sink.ticks()[kFrames - 1] - started;
    EXPECT_GE(last, (kFrames - 1) * 33 - 2);
    EXPECT_LE(last, (kFrames - 1) * 33 * 4);
}

TEST_F(LottieServiceTest, OneFrameAnimationIsDrawnOnceOnly) {
    FrameSink sink;
    LottieServiceTask* still = task(&sink);
    ASSERT_TRUE(
        load(still, card_file("still.json", test::slot_box_with("\"op\":30", "\"op\":1")), &sink));
    EXPECT_FLOAT_EQ(still->max_frame, 0.0f);
    ASSERT_TRUE(lottie_service_task_start(still));
    ASSERT_TRUE(sink.wait_for(1));
    tovi_delay_ms(kQuietMs);
    EXPECT_EQ(sink.count(), 1U);
    EXPECT_GT(test::opaque_pixels(sink.last_frame()), 0U);
}

TEST_F(LottieServiceTest, StartWithoutSourceFailsAndDrawsNothing) {
    FrameSink sink;
    LottieServiceTask* idle = task(&sink);
    LottieServiceTaskInfo info{};
    EXPECT_FALSE(lottie_service_task_get_info(idle, &info));
    EXPECT_FALSE(lottie_service_task_start(idle));
    tovi_delay_ms(kQuietMs);
    EXPECT_EQ(sink.count(), 0U);
}

TEST_F(LottieServiceTest, FreeStopsTheFrames) {
    FrameSink sink;
    LottieServiceTask* box = task(&sink);
    ASSERT_TRUE(load(box, card_file("box.json", test::slot_box()), &sink));
    ASSERT_TRUE(lottie_service_task_start(box));
    ASSERT_TRUE(sink.wait_for(3));
    lottie_service_task_free(box);
    tasks.clear();
    const size_t drawn = sink.count();
    tovi_delay_ms(kQuietMs);
    EXPECT_EQ(sink.count(), drawn);
}

TEST_F(LottieServiceTest, FreeRightAfterStartDropsTheFirstFrame) {
    // The first frame is a pending callback of the service: freed before it
    // runs, the task must not be drawn from freed memory.
    FrameSink sink;
    const std::string path = card_file("box.json", test::slot_box());
    for(int round = 0; round < 20; round++) {
        LottieServiceTask* box =
            lottie_service_task_alloc(runner->get(), FrameSink::on_frame, &sink);
        ASSERT_TRUE(load(box, path, &sink));
        ASSERT_TRUE(lottie_service_task_start(box));
        lottie_service_task_free(box);
    }
}

TEST_F(LottieServiceTest, RefusedFilesAreLoggedAndTheTaskKeepsItsSource) {
    const std::string good = card_file("box.json", test::slot_box());
    const struct {
        const char* name;
        std::string content;
        const char* logged;
    } cases[] = {
        {"malformed.json", "{\"v\":\"5.7.0\",\"layers\":[", "not a JSON object"},
        {"array.json", "[1,2]", "not a JSON object"},
        {"empty.json", "", "Refused /ext/lottie/empty.json: 0 bytes"},
        {"huge.json", "{}" + std::string(lottie::kMaxFileBytes, ' '), "bytes (1 to 2097152)"},
        {"not_lottie.json", "{\"hello\":1}", "not a Lottie animation"},
        {"no_size.json", test::slot_box_with("\"w\":16", "\"w\":0"), "no size"},
        {"no_frames.json", test::slot_box_with("\"op\":30", "\"op\":0"), "no frames"},
        {"no_rate.json", test::slot_box_with("\"fr\":30", "\"fr\":0"), "bad frame rate"},
        {"negative_rate.json", test::slot_box_with("\"fr\":30", "\"fr\":-30"), "bad frame rate"},
        {"absurd.json", test::slot_box_with("\"w\":16,\"h\":16", "\"w\":100000,\"h\":100000"),
         "100000x100000, too large"},
        {"negative.json", test::slot_box_with("\"w\":16", "\"w\":-16"), "too large"},
    };
    LottieServiceTask* box = task();
    ASSERT_TRUE(lottie_service_task_set_source(box, good.c_str()));
    for(const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = card_file(c.name, c.content);
        test::LogCapture log;
        EXPECT_FALSE(lottie_service_task_set_source(box, path.c_str()));
        EXPECT_NE(log.text().find("[LottieSrv]"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        LottieServiceTaskInfo info{};
        ASSERT_TRUE(lottie_service_task_get_info(box, &info));
        EXPECT_EQ(info.canvas_width, 16);
    }
    test::LogCapture log;
    EXPECT_FALSE(lottie_service_task_set_source(box, "/ext/lottie/absent.json"));
    EXPECT_NE(log.text().find("Failed to open /ext/lottie/absent.json"), std::string::npos);
    // Still serving.
    EXPECT_TRUE(lottie_service_task_set_source(task(), good.c_str()));
}

using LottieServiceDeathTest = LottieServiceTest;

TEST_F(LottieServiceDeathTest, NullArgumentsStopTheSystem) {
    LottieServiceTask* box = task();
    const std::function<void()> calls[] = {
        [] { lottie_service_task_alloc(nullptr, nullptr, nullptr); },
        [] { lottie_service_task_free(nullptr); },
        [] { (void)lottie_service_task_set_source(nullptr, "/ext/a.json"); },
        [box] { (void)lottie_service_task_set_source(box, nullptr); },
        [box] { (void)lottie_service_task_set_source_fit(box, nullptr, 72, 16); },
        [] { (void)lottie_service_task_override_slot(nullptr, "{}"); },
        [box] { (void)lottie_service_task_override_slot(box, nullptr); },
        [] {
            LottieServiceTaskInfo info{};
            (void)lottie_service_task_get_info(nullptr, &info);
        },
        [box] { (void)lottie_service_task_get_info(box, nullptr); },
        [] { (void)lottie_service_task_start(nullptr); },
    };
    for(size_t index = 0; index < std::size(calls); index++) {
        SCOPED_TRACE(index);
        EXPECT_CRASH(calls[index](), "tovi_check failed");
    }
}

}  // namespace
