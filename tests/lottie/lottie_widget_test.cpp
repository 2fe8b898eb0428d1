// The Lottie widget on the real GUI service: a source shows the service's
// frames in the front display's frame, and a source that fails leaves the
// widget empty.

#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "lottie_test_support.h"
#include "services/gui/modules/lottie_animation.h"

namespace {

constexpr int kFrontPixels = 72 * 16;

// Pixels of the front's RGB888 frame (blue, green, red) that show the
// slot box's red.
int red_pixels(const uint8_t* front) {
    int count = 0;
    for(int index = 0; index < kFrontPixels; index++) {
        const uint8_t* pixel = front + index * 3;
        if(pixel[2] > 200 && pixel[1] < 50 && pixel[0] < 50) count++;
    }
    return count;
}

class LottieWidgetTest : public test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        lottie = std::make_unique<test::LottieServiceRunner>();
        put(area("ext") / "lottie" / "box.json", test::slot_box());
        locked([&] { widget = lottie_animation_alloc(root(GuiLayerIdMain, GuiDisplayIdFront)); });
    }
    void TearDown() override {
        locked([&] { lottie_animation_free(widget); });
        lottie.reset();
        GuiTest::TearDown();
    }

    bool set_source(const char* path) {
        bool loaded = false;
        locked([&] { loaded = lottie_animation_set_source_fit(widget, path, 72, 16); });
        return loaded;
    }

    std::unique_ptr<test::LottieServiceRunner> lottie;
    LottieAnimation* widget = nullptr;
};

TEST_F(LottieWidgetTest, SourceShowsTheFramesOnTheFrontDisplay) {
    ASSERT_TRUE(set_source("/ext/lottie/box.json"));
    // The 16 x 16 box fits 72 x 16 at its own size.
    EXPECT_TRUE(wait_drawn(
        [](const uint8_t* front, const uint8_t*) { return red_pixels(front) == 16 * 16; }));
}

TEST_F(LottieWidgetTest, FailedSourceLeavesTheWidgetEmpty) {
    ASSERT_TRUE(set_source("/ext/lottie/box.json"));
    ASSERT_TRUE(
        wait_drawn([](const uint8_t* front, const uint8_t*) { return red_pixels(front) > 0; }));

    EXPECT_FALSE(set_source("/ext/lottie/absent.json"));
    locked([&] { EXPECT_EQ(widget->canvas_buf, nullptr); });
    EXPECT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t*) {
        for(int index = 0; index < kFrontPixels * 3; index++) {
            if(front[index]) return false;
        }
        return true;
    }));
}

}  // namespace
