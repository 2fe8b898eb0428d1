// The settings slider view on the real GUI service: its defaults, the keys
// that step it (and the ones it leaves), the clamping of range and value,
// the arrows at the ends, the level picture shown, the values reported, its
// pictures on both displays, and the stops on a bad range or step.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "system/settings/views/slider_view.h"
#include "test_runtime.h"
#include "widget_goldens.h"

namespace {

namespace fs = std::filesystem;

// In-device path of the folder that SetUp fills under area("ext"); level images are added by this
// path plus a file name.
const std::string kImages = "/ext/apps_assets/settings/images/";

class SliderViewTest : public test::WidgetTest {
protected:
    // Copies the built settings assets into this test's ext area before each test, overwriting
    // what is already there, so the level images and the golden pictures can load their files from
    // kImages.
    void SetUp() override {
        WidgetTest::SetUp();
        const fs::path assets = area("ext") / "apps_assets" / "settings";
        fs::create_directories(assets);
        fs::copy(ORVOBAR_CARD_CONTENT "/apps_assets/settings", assets,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // Under the GUI lock: a slider on `display` of the main layer.
    SliderView* make(GuiDisplayId display = GuiDisplayIdFront) {
        // Every slider made here reports through on_value into `reported`, so a test can compare
        // the whole sequence of reported values once the locked block is over.
        SliderView* slider = slider_view_alloc(root(GuiLayerIdMain, display));
        slider_view_set_callback(slider, on_value, &reported);
        return slider;
    }

    // The context is the fixture's `reported` vector given in make; each call appends, so the
    // vector keeps the order in which values were reported.
    static void on_value(int32_t value, void* context) {
        static_cast<std::vector<int32_t>*>(context)->push_back(value);
    }

    // Under the GUI lock: true when the slider consumed the key.
    static bool press(SliderView* slider, InputKey key, InputType type = InputTypeShort) {
        // Zero-initialised so every field but key and type is zero; the result is what
        // widget_input returns for the slider's base, which the tests read as "consumed".
        InputEvent event{};
        event.key = key;
        event.type = type;
        return widget_input(slider_view_get_base(slider), &event);
    }

    static bool disabled(lv_obj_t* arrow) { return lv_obj_has_state(arrow, LV_STATE_DISABLED); }
    // The label holds the number followed by the suffix when one is set, so this is compared with
    // strings such as "10%".
    static std::string text(const SliderView* slider) {
        return lv_label_get_text(slider->value_label);
    }
    static bool shown(lv_obj_t* image) { return !lv_obj_has_flag(image, LV_OBJ_FLAG_HIDDEN); }

    // Empty at the start of each test; the table-driven test clears it for every case itself.
    std::vector<int32_t> reported;
};

// Built without make, so no callback is set: the up press still moves the value from 0 to 1 with
// the default step of 1, and the bar follows.
TEST_F(SliderViewTest, StartsWithTheBarsRangeStepOneAndValueZero) {
    locked([&] {
        SliderView* slider = slider_view_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        EXPECT_STREQ(lv_obj_get_class(&slider->base.obj)->name, "widget-slider-view");
        EXPECT_EQ(slider->min_value, 0);
        EXPECT_EQ(slider->max_value, 100);
        EXPECT_EQ(slider->step, 1);
        EXPECT_EQ(slider_view_get_value(slider), 0);
        EXPECT_EQ(text(slider), "0");
        EXPECT_STREQ(lv_label_get_text(slider->left_arrow_label), "<");
        EXPECT_STREQ(lv_label_get_text(slider->right_arrow_label), ">");
        // No level image has been added, so none is active.
        EXPECT_EQ(slider->active_image, nullptr);
        // No callback: a press still steps.
        EXPECT_TRUE(press(slider, InputKeyUp));
        EXPECT_EQ(slider_view_get_value(slider), 1);
        EXPECT_EQ(lv_bar_get_value(slider->bar), 1);
        slider_view_free(slider);
    });
}

// Each case sets range, step and start, then sends one key. Only short up and down presses are
// consumed; long and press-type events and the ok and back keys are passed on and change nothing.
// A press at an end is still consumed but reports nothing, since the value does not change.
TEST_F(SliderViewTest, KeysStepTheValueWithinTheRangeAndReportEachChange) {
    struct Case {
        const char* what;
        int32_t min, max, step, start;
        InputKey key;
        InputType type;
        bool consumed;
        int32_t value;
        std::vector<int32_t> reported;
    };
    // Traced: "up capped" goes 98 + 5 = 103, clamped to 100 and reported once as 100; "negative
    // range" goes -30 - 20 = -50, exactly the minimum.
    const Case cases[] = {
        {"up by the step", 0, 100, 5, 33, InputKeyUp, InputTypeShort, true, 38, {38}},
        {"down by the step", 0, 100, 5, 50, InputKeyDown, InputTypeShort, true, 45, {45}},
        {"up capped at the maximum", 0, 100, 5, 98, InputKeyUp, InputTypeShort, true, 100, {100}},
        {"down floored at the minimum", 0, 100, 5, 3, InputKeyDown, InputTypeShort, true, 0, {0}},
        {"up at the maximum", 0, 100, 5, 100, InputKeyUp, InputTypeShort, true, 100, {}},
        {"down at the minimum", 10, 20, 5, 10, InputKeyDown, InputTypeShort, true, 10, {}},
        {"negative range", -50, -10, 20, -30, InputKeyDown, InputTypeShort, true, -50, {-50}},
        {"long up passes", 0, 100, 5, 50, InputKeyUp, InputTypeLong, false, 50, {}},
        {"press of up passes", 0, 100, 5, 50, InputKeyUp, InputTypePress, false, 50, {}},
        {"ok passes", 0, 100, 5, 50, InputKeyOk, InputTypeShort, false, 50, {}},
        {"back passes", 0, 100, 5, 50, InputKeyBack, InputTypeShort, false, 50, {}},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's vector outlives each loop pass, so it is emptied before the case runs.
        reported.clear();
        locked([&] {
            SliderView* slider = make();
            slider_view_set_range(slider, c.min, c.max);
            slider_view_set_step(slider, c.step);
            slider_view_set_value(slider, c.start);
            EXPECT_EQ(press(slider, c.key, c.type), c.consumed);
            EXPECT_EQ(slider_view_get_value(slider), c.value);
            EXPECT_EQ(lv_bar_get_value(slider->bar), c.value);
            EXPECT_EQ(text(slider), std::to_string(c.value));
            slider_view_free(slider);
        });
        // Checked after the slider is freed: the reports were made during the press, inside the
        // locked block.
        EXPECT_EQ(reported, c.reported);
    }
}

// Setting range or value clamps without calling the callback. E.g. 150 on 0..100 shows 100 with
// the right arrow disabled; a range of 7..7 is allowed and disables both arrows.
TEST_F(SliderViewTest, RangeAndValueAreClampedWithoutReporting) {
    struct Case {
        const char* what;
        int32_t min, max, value;
        int32_t shown;
        bool left_disabled, right_disabled;
    };
    // The range is set first, then the value; then the range again, which
    // clamps what the value had become.
    const Case cases[] = {
        {"inside", 0, 100, 40, 40, false, false},
        {"above the maximum", 0, 100, 150, 100, false, true},
        {"below the minimum", 0, 100, -5, 0, true, false},
        {"a range of one value", 7, 7, 3, 7, true, true},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.what);
        locked([&] {
            SliderView* slider = make();
            slider_view_set_range(slider, c.min, c.max);
            slider_view_set_value(slider, c.value);
            EXPECT_EQ(slider_view_get_value(slider), c.shown);
            EXPECT_EQ(lv_bar_get_value(slider->bar), c.shown);
            EXPECT_EQ(disabled(slider->left_arrow_label), c.left_disabled);
            EXPECT_EQ(disabled(slider->right_arrow_label), c.right_disabled);
            slider_view_free(slider);
        });
    }
    // Value 50 then range 60..80 lifts it to 60; range 0..40 then lowers it to 40. The bar's own
    // bounds follow the range, and the disabled arrow moves from the left to the right.
    locked([&] {
        SliderView* slider = make();
        slider_view_set_value(slider, 50);
        slider_view_set_range(slider, 60, 80);
        EXPECT_EQ(slider_view_get_value(slider), 60);
        EXPECT_TRUE(disabled(slider->left_arrow_label));
        slider_view_set_range(slider, 0, 40);
        EXPECT_EQ(slider_view_get_value(slider), 40);
        EXPECT_EQ(lv_bar_get_min_value(slider->bar), 0);
        EXPECT_EQ(lv_bar_get_max_value(slider->bar), 40);
        EXPECT_TRUE(disabled(slider->right_arrow_label));
        EXPECT_FALSE(disabled(slider->left_arrow_label));
        slider_view_free(slider);
    });
    // None of the set calls above reported, though every slider had the callback.
    EXPECT_TRUE(reported.empty());
}

// A step of 10 over 0..10 makes each press reach an end, so the arrows swap at every press; a null
// suffix removes the "%" from the label.
TEST_F(SliderViewTest, TheArrowsFollowTheValueToTheEndsAndBack) {
    locked([&] {
        SliderView* slider = make();
        slider_view_set_range(slider, 0, 10);
        slider_view_set_step(slider, 10);
        slider_view_set_suffix(slider, "%");
        EXPECT_EQ(text(slider), "0%");
        EXPECT_TRUE(disabled(slider->left_arrow_label));
        EXPECT_FALSE(disabled(slider->right_arrow_label));
        press(slider, InputKeyUp);
        EXPECT_EQ(text(slider), "10%");
        EXPECT_FALSE(disabled(slider->left_arrow_label));
        EXPECT_TRUE(disabled(slider->right_arrow_label));
        press(slider, InputKeyDown);
        EXPECT_TRUE(disabled(slider->left_arrow_label));
        EXPECT_FALSE(disabled(slider->right_arrow_label));
        slider_view_set_suffix(slider, nullptr);
        EXPECT_EQ(text(slider), "0");
        slider_view_free(slider);
    });
}

// The shown image is the first in insertion order whose level the value reaches. Traced: 0 skips
// "on" (level 1) and takes "off" (level 0); 1 and 80 take "on", which comes before the level-50
// image, so that one is never shown; -5 reaches none and hides all.
TEST_F(SliderViewTest, ShowsTheFirstLevelImageInInsertionOrderThatTheValueReaches) {
    locked([&] {
        SliderView* slider = make();
        slider_view_set_range(slider, -10, 100);
        slider_view_set_step(slider, 5);
        slider_view_add_level_image(slider, 1, (kImages + "sound_on_front_7x7.bin").c_str());
        slider_view_add_level_image(slider, 0, (kImages + "sound_off_front_7x7.bin").c_str());
        // Added out of order: never chosen above 1, where "on" comes first.
        slider_view_add_level_image(slider, 50, (kImages + "debug_front_7x7.bin").c_str());
        // Entries are kept in insertion order, so indexes 0 to 2 are on, off and high.
        ASSERT_EQ(slider->level_image_count, 3u);
        lv_obj_t* on = slider->level_images[0].image;
        lv_obj_t* off = slider->level_images[1].image;
        lv_obj_t* high = slider->level_images[2].image;
        EXPECT_STREQ(lv_obj_get_class(on)->name, "slider-view-image");
        struct Case {
            int32_t value;
            lv_obj_t* image;
        };
        // The last 0 shows the choice being made again from no image back to "off".
        const Case cases[] = {{0, off}, {1, on}, {80, on}, {-5, nullptr}, {0, off}};
        for(const Case& c : cases) {
            SCOPED_TRACE(c.value);
            slider_view_set_value(slider, c.value);
            EXPECT_EQ(slider->active_image, c.image);
            EXPECT_EQ(shown(on), c.image == on);
            EXPECT_EQ(shown(off), c.image == off);
            EXPECT_FALSE(shown(high));
        }
        // A key press chooses again.
        press(slider, InputKeyUp);
        EXPECT_EQ(slider->active_image, on);
        EXPECT_TRUE(shown(on));
        EXPECT_FALSE(shown(off));
        slider_view_free(slider);
    });
}

// Default range 0..100 with step 30 from 20: up gives 50, 80, then 110 clamped to 100; the last
// two up presses change nothing and report nothing; down gives 70 and 40. Seven presses, five
// reports.
TEST_F(SliderViewTest, ReportsEveryValueOnTheWayUpAndNothingPastTheEnd) {
    locked([&] {
        SliderView* slider = make();
        slider_view_set_step(slider, 30);
        slider_view_set_value(slider, 20);
        for(int i = 0; i < 5; i++)
            press(slider, InputKeyUp);
        for(int i = 0; i < 2; i++)
            press(slider, InputKeyDown);
        slider_view_free(slider);
    });
    EXPECT_EQ(reported, (std::vector<int32_t>{50, 80, 100, 70, 40}));
}

// One slider per display is built under a single lock, then frames are shown and compared with the
// stored pictures named after the case. The front gets 7x7 images and a bar gradient, the back
// 12x12 images; at 35 "on" is shown, at 0 "off".
TEST_F(SliderViewTest, PicturesOfTheSoundSliderOnBothDisplays) {
    struct Case {
        const char* name;
        int32_t value;
    };
    for(const Case& c : {Case{"slider_view_35", 35}, Case{"slider_view_0", 0}}) {
        SCOPED_TRACE(c.name);
        // Indexed by display id and kept outside the lock, so the sliders live while frames are
        // shown and are freed only afterwards.
        SliderView* sliders[GuiDisplayIdMax] = {};
        locked([&] {
            for(uint8_t display = 0; display < GuiDisplayIdMax; display++) {
                const bool front = display == GuiDisplayIdFront;
                SliderView* slider = make(static_cast<GuiDisplayId>(display));
                slider_view_set_step(slider, 5);
                slider_view_set_value(slider, c.value);
                slider_view_set_suffix(slider, "%");
                const std::string size = front ? "front_7x7.bin" : "back_12x12.bin";
                slider_view_add_level_image(slider, 1, (kImages + "sound_on_" + size).c_str());
                slider_view_add_level_image(slider, 0, (kImages + "sound_off_" + size).c_str());
                if(front)
                    slider_view_set_bar_gradient(slider, {.b = 0x24, .g = 0x42, .r = 0x10},
                                                 {.b = 0x4A, .g = 0xA3, .r = 0x16});
                sliders[display] = slider;
            }
        });
        // Frames are shown and compared only after the lock is released.
        show_frames();
        expect_goldens(c.name);
        locked([&] {
            for(SliderView* slider : sliders)
                slider_view_free(slider);
        });
    }
}

// Each misuse runs on a fresh slider inside a crash check; the slider is not freed, since the
// process stops. A maximum one below the minimum stops, while an equal pair is allowed; a step of
// 0 or below stops, and a null slider trips the generic check.
TEST_F(SliderViewTest, ABadRangeOrStepStopsTheSystem) {
    // Captures `this` for locked and root; the misuse is a plain function pointer, so the lambdas
    // given to it capture nothing.
    auto with_slider = [this](void (*misuse)(SliderView*)) {
        locked([&] { misuse(slider_view_alloc(root(GuiLayerIdMain, GuiDisplayIdFront))); });
    };
    EXPECT_CRASH(with_slider([](SliderView* s) { slider_view_set_range(s, 10, 9); }),
                 "SliderView: range maximum below its minimum");
    EXPECT_CRASH(with_slider([](SliderView* s) { slider_view_set_step(s, 0); }),
                 "SliderView: step must be above 0");
    EXPECT_CRASH(with_slider([](SliderView* s) { slider_view_set_step(s, -5); }),
                 "SliderView: step must be above 0");
    EXPECT_CRASH(slider_view_set_value(nullptr, 1), "tovi_check failed");
}

}  // namespace
