// Slots: a property that names a slot renders with the slot's default
// value, an override changes the colour drawn from the next frame on at the
// same size, and text that is not an override of this animation's slots is
// refused without changing anything.

#include <gtest/gtest.h>

#include "lottie_service_fixture.h"
#include "test_runtime.h"

namespace {

using test::FrameSink;
using test::LottieServiceTest;

// Premultiplied ARGB of the box's opaque fill.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr size_t kCentre = 8 * 16 + 8;

class LottieSlotTest : public LottieServiceTest {
protected:
    void SetUp() override {
        LottieServiceTest::SetUp();
        box = task(&sink);
        ASSERT_TRUE(load(box, card_file("box.json", test::slot_box()), &sink));
        ASSERT_TRUE(lottie_service_task_start(box));
    }

    // The centre's colour once a frame after the `after`th shows `colour`.
    bool centre_becomes(uint32_t colour, size_t after) {
        for(size_t count = after + 1; count < after + 40; count++) {
            if(!sink.wait_for(count)) return false;
            if(sink.last_frame().at(kCentre) == colour) return true;
        }
        return false;
    }

    FrameSink sink;
    LottieServiceTask* box = nullptr;
};

TEST_F(LottieSlotTest, SlotDefaultRendersInPlaceOfThePropertysOwnValue) {
    ASSERT_TRUE(sink.wait_for(1));
    // The property itself holds green; its slot says red.
    EXPECT_EQ(sink.last_frame().at(kCentre), kRed);
}

TEST_F(LottieSlotTest, OverrideChangesTheColourDrawn) {
    ASSERT_TRUE(sink.wait_for(1));
    EXPECT_TRUE(lottie_service_task_override_slot(box, R"({"fill":{"p":{"a":0,"k":[0,0,1,1]}}})"));
    EXPECT_TRUE(centre_becomes(kBlue, sink.count()));
    // A plain value stands for a static one.
    EXPECT_TRUE(lottie_service_task_override_slot(box, R"({"fill":{"p":[1,0,0,1]}})"));
    EXPECT_TRUE(centre_becomes(kRed, sink.count()));
    LottieServiceTaskInfo info{};
    ASSERT_TRUE(lottie_service_task_get_info(box, &info));
    EXPECT_EQ(info.canvas_width, 16);
}

TEST_F(LottieSlotTest, BadOverrideTextIsRefusedAndChangesNothing) {
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {"", "not a JSON object"},
        {"fill", "not a JSON object"},
        {R"(["fill"])", "not a JSON object"},
        {"{}", "not a JSON object"},
        {R"({"colour":{"p":[0,0,1,1]}})", "unknown slot"},
        // All or nothing: the known slot is not taken either.
        {R"({"fill":{"p":[0,0,1,1]},"colour":{"p":1}})", "unknown slot"},
        {R"({"fill":{"k":[0,0,1,1]}})", "slot without a value"},
        {R"({"fill":[0,0,1,1]})", "slot without a value"},
    };
    for(const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::LogCapture log;
        EXPECT_FALSE(lottie_service_task_override_slot(box, c.text));
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
    const size_t drawn = sink.count();
    ASSERT_TRUE(sink.wait_for(drawn + 2));
    EXPECT_EQ(sink.last_frame().at(kCentre), kRed);
}

TEST_F(LottieServiceTest, AnimationWithoutSlotsRefusesOverrides) {
    LottieServiceTask* plain = task();
    EXPECT_FALSE(lottie_service_task_override_slot(plain, R"({"fill":{"p":1}})"));
    ASSERT_TRUE(
        lottie_service_task_set_source_fit(plain, card_real("lights.json").c_str(), 72, 16));
    test::LogCapture log;
    EXPECT_FALSE(lottie_service_task_override_slot(plain, R"({"fill":{"p":1}})"));
    EXPECT_NE(log.text().find("No slots to override"), std::string::npos);
}

}  // namespace
