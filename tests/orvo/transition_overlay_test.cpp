// The transition overlay: its parts, the presets, showing the frozen old
// screen, the Color and Mask runs with the reveal at full cover, the Press
// dip, hiding at the end, its pictures, and the stops on misuse.

#include <gtest/gtest.h>

#include "main/orvo/orvo_presets.h"
#include "main/orvo/widgets/overview_label.h"
#include "main/orvo/widgets/timer_label.h"
#include "main/orvo/widgets/transition_overlay.h"
#include "orvo_widget_fixture.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

// The application's Default preset, a colour run, and its Select preset, a mask run. Both are
// references into the shared table, so tests copy them before changing anything.
const TransitionOverlayPreset& kDefault = orvo_transitions[OrvoTransitionTypeDefault];
const TransitionOverlayPreset& kSelect = orvo_transitions[OrvoTransitionTypeSelect];

bool hidden(lv_obj_t* obj) {
    return lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN);
}

class TransitionOverlayTest : public OrvoWidgetTest {
protected:
    // A window holding the scenes under the overlay, as in the application.
    void build() {
        locked([&] {
            Widget* front = root(GuiLayerIdMain, GuiDisplayIdFront);
            // The window is made before the overlay, so the overlay is the later child of the
            // front and draws above the scenes.
            window = widget_alloc(front);
            overlay = transition_overlay_alloc(front);
        });
    }
    Widget* window = nullptr;
    TransitionOverlay* overlay = nullptr;
};

TEST_F(TransitionOverlayTest, IsBuiltHiddenAndTakesPresets) {
    build();
    locked([&] {
        lv_obj_t* obj = &overlay->base.obj;
        EXPECT_STREQ(lv_obj_get_class(obj)->name, "widget-transition-overlay");
        EXPECT_TRUE(hidden(obj));
        // The child order is snapshot, colour layer, then mask. In LVGL later children draw on
        // top, so both the colour and the mask cover the frozen picture.
        EXPECT_EQ(lv_obj_get_child(obj, 0), &overlay->snap->base.obj);
        EXPECT_EQ(lv_obj_get_child(obj, 1), overlay->color);
        EXPECT_EQ(lv_obj_get_child(obj, 2), &overlay->mask->base.obj);
        EXPECT_EQ(overlay->snap->effect_strength[SnapImageEffectBlur], 0);
        EXPECT_EQ(overlay->snap->effect_strength[SnapImageEffectDim], 0);

        TransitionOverlayPreset red = kDefault;
        // For a Color preset, the mask colour is what fills the colour layer.
        red.mask.color = Color{.b = 20, .g = 10, .r = 200};
        transition_overlay_set_preset(overlay, &red);
        EXPECT_EQ(overlay->preset.type, TransitionOverlayTypeColor);
        const lv_color_t c = lv_obj_get_style_bg_color(overlay->color, LV_PART_MAIN);
        EXPECT_EQ(c.red, 200);
        EXPECT_EQ(c.green, 10);
        EXPECT_EQ(c.blue, 20);

        transition_overlay_set_preset(overlay, &kSelect);
        EXPECT_EQ(overlay->preset.mask.file_path, kSelect.mask.file_path);
        // A mask preset loads its file at once but holds it paused and not looping until the run
        // starts.
        EXPECT_TRUE(overlay->mask->is_loaded);
        EXPECT_FALSE(overlay->mask->current_range.loop);
        EXPECT_TRUE(lv_timer_get_paused(overlay->mask->timer));

        // Not shown: starting does nothing.
        transition_overlay_start(overlay);
        EXPECT_TRUE(hidden(obj));
        EXPECT_EQ(anim_of(obj), nullptr);
        // The mask timer stays paused too, since starting did nothing.
        EXPECT_TRUE(lv_timer_get_paused(overlay->mask->timer));
    });
}

TEST_F(TransitionOverlayTest, ColorCoversRevealsAndHides) {
    build();
    locked([&] {
        transition_overlay_set_preset(overlay, &kDefault);
        transition_overlay_show(overlay);
        EXPECT_FALSE(hidden(&overlay->base.obj));
        // Showing uncovers only the frozen old screen; the colour layer and mask stay hidden until
        // the run starts.
        EXPECT_FALSE(hidden(&overlay->snap->base.obj));
        EXPECT_TRUE(hidden(overlay->color));
        EXPECT_TRUE(hidden(&overlay->mask->base.obj));

        transition_overlay_start(overlay);
        EXPECT_FALSE(hidden(overlay->color));
        EXPECT_EQ(lv_obj_get_style_blend_mode(overlay->color, LV_PART_MAIN), LV_BLEND_MODE_NORMAL);
        // The colour layer starts fully transparent and is faded in by the run.
        EXPECT_EQ(lv_obj_get_style_bg_opa(overlay->color, LV_PART_MAIN), LV_OPA_TRANSP);
        EXPECT_TRUE(hidden(&overlay->mask->base.obj));
        lv_anim_t* run = anim_of(&overlay->base.obj);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->start_value, 0);
        EXPECT_EQ(run->end_value, 255);
        // The run fades in over 200 ms and plays back out over another 200 ms.
        EXPECT_EQ(run->duration, 200);
        EXPECT_EQ(run->playback_duration, 200u);
        EXPECT_EQ(run->path_cb, &lv_anim_path_ease_in_out);
        EXPECT_EQ(anim_of(&overlay->snap->base.obj), nullptr);  // no Press
        // Part way the old picture stays; fully covered it goes.
        run->custom_exec_cb(run, 128);
        EXPECT_EQ(lv_obj_get_style_bg_opa(overlay->color, LV_PART_MAIN), 128);
        EXPECT_FALSE(hidden(&overlay->snap->base.obj));
        run->custom_exec_cb(run, 255);
        // At 255 the old picture is hidden, so fading back out reveals the scene underneath
        // instead of the old screen.
        EXPECT_TRUE(hidden(&overlay->snap->base.obj));
    });
    ASSERT_TRUE(run_animations_out(5.0));
    locked([&] {
        EXPECT_TRUE(hidden(&overlay->base.obj));
        // The snapshot is unhidden at the end even though it was hidden at full cover.
        EXPECT_FALSE(hidden(&overlay->snap->base.obj));  // ready for the next time
    });
}

TEST_F(TransitionOverlayTest, MaskWithPressDipsTheOldScreenAndTheWindow) {
    build();
    locked([&] {
        transition_overlay_set_preset(overlay, &kSelect);
        transition_overlay_set_pressed_widget(overlay, window);
        EXPECT_EQ(overlay->press_widget, window);
        // Showing puts both back in place.
        lv_obj_set_y(&window->obj, 2);
        lv_obj_set_y(&overlay->snap->base.obj, 2);
        transition_overlay_show(overlay);
        EXPECT_EQ(lv_obj_get_style_y(&window->obj, LV_PART_MAIN), 0);
        EXPECT_EQ(lv_obj_get_style_y(&overlay->snap->base.obj, LV_PART_MAIN), 0);

        transition_overlay_start(overlay);
        EXPECT_FALSE(hidden(&overlay->mask->base.obj));
        EXPECT_TRUE(hidden(overlay->color));
        // Starting unpauses the mask's frame timer, so its frames play during the run.
        EXPECT_FALSE(lv_timer_get_paused(overlay->mask->timer));
        // The mask canvas adds its colours onto the scene beneath it.
        EXPECT_EQ(lv_obj_get_style_blend_mode(overlay->mask->canvas, LV_PART_MAIN),
                  LV_BLEND_MODE_ADDITIVE);
        lv_anim_t* run = anim_of(&overlay->base.obj);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->start_value, 0);
        // For a mask run the value only goes from 0 to 1, over 100 ms out and 1000 ms back on a
        // linear path, unlike the 0..255 of the colour run.
        EXPECT_EQ(run->end_value, 1);
        EXPECT_EQ(run->duration, 100);
        EXPECT_EQ(run->playback_duration, 1000u);
        EXPECT_EQ(run->path_cb, &lv_anim_path_linear);
        // The frozen picture and the pressed window get the same dip: 0 to 3 and back, 100 ms each
        // way, eased in.
        for(lv_obj_t* pressed : {&overlay->snap->base.obj, &window->obj}) {
            const lv_anim_t* dip = anim_of(pressed);
            ASSERT_NE(dip, nullptr);
            EXPECT_EQ(dip->start_value, 0);
            EXPECT_EQ(dip->end_value, 3);
            EXPECT_EQ(dip->duration, 100);
            EXPECT_EQ(dip->playback_duration, 100u);
            EXPECT_EQ(dip->path_cb, &lv_anim_path_ease_in);
        }
    });
    ASSERT_TRUE(run_animations_out(5.0));
    locked([&] {
        EXPECT_TRUE(hidden(&overlay->base.obj));
        EXPECT_FALSE(hidden(&overlay->snap->base.obj));
        // After the run, both objects are back at y 0.
        EXPECT_EQ(lv_obj_get_style_y(&window->obj, LV_PART_MAIN), 0);
        EXPECT_EQ(lv_obj_get_style_y(&overlay->snap->base.obj, LV_PART_MAIN), 0);
    });
}

TEST_F(TransitionOverlayTest, Pictures) {
    build();
    TimerLabel* old_scene = nullptr;
    locked([&] {
        // The old scene is a timer label placed in the window, below the overlay.
        old_scene = timer_label_alloc(window);
        widget_set_align(&old_scene->base, AlignCenter);
        timer_label_set_time(old_scene, 1500);
        TransitionOverlayPreset red = kDefault;
        red.mask.color = Color{.b = 0, .g = 0, .r = 255};
        transition_overlay_set_preset(overlay, &red);
    });
    // The old scene is drawn first, so there is a picture on the front for the overlay to hold.
    show_frames();
    // The old picture stays while the new scene is built below.
    locked([&] {
        transition_overlay_show(overlay);
        // The old scene is freed and a new one is built under the shown overlay; the picture must
        // still show the old scene.
        timer_label_free(old_scene);
        OverviewLabel* next = overview_label_alloc(window);
        overview_label_set_intervals(next, 25, 5);
        // The new scene's animations are stopped, so the golden picture does not depend on timing.
        lv_anim_delete_all();
    });
    expect_golden_front("transition_overlay_shown");
    // Half covered in red, held there.
    locked([&] {
        transition_overlay_start(overlay);
        lv_anim_t* run = anim_of(&overlay->base.obj);
        run->custom_exec_cb(run, 128);
        // Deleting the run after setting 128 holds the colour layer half covered for the picture.
        lv_anim_delete(&overlay->base.obj, nullptr);
    });
    expect_golden_front("transition_overlay_half_red");
}

TEST_F(TransitionOverlayTest, MisuseStops) {
    // Each of these entry points rejects a null overlay.
    EXPECT_CRASH(transition_overlay_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(transition_overlay_free(nullptr), "tovi_check failed");
    EXPECT_CRASH(transition_overlay_show(nullptr), "tovi_check failed");
    EXPECT_CRASH(transition_overlay_start(nullptr), "tovi_check failed");
    EXPECT_CRASH(transition_overlay_set_preset(nullptr, &kDefault), "tovi_check failed");
    EXPECT_CRASH(transition_overlay_set_pressed_widget(nullptr, nullptr), "tovi_check failed");
    build();
    // The preset is taken by value and its copy's address is passed, so each misuse preset is a
    // changed copy of a shared one.
    auto with_preset = [&](TransitionOverlayPreset preset) {
        locked([&] { transition_overlay_set_preset(overlay, &preset); });
    };
    TransitionOverlayPreset normal_mask = kSelect;
    // Normal blending is rejected for a mask preset.
    normal_mask.blend_mode = TransitionOverlayBlendModeNormal;
    EXPECT_CRASH(with_preset(normal_mask), "tovi_check failed");
    TransitionOverlayPreset unknown_blend = kDefault;
    // A blend value outside the enum is rejected.
    unknown_blend.blend_mode = static_cast<TransitionOverlayBlendMode>(3);
    EXPECT_CRASH(with_preset(unknown_blend), "tovi_check failed");
    TransitionOverlayPreset no_file = kSelect;
    // A mask preset without a file path is rejected.
    no_file.mask.file_path = nullptr;
    EXPECT_CRASH(with_preset(no_file), "tovi_check failed");
    EXPECT_CRASH(locked([&] { transition_overlay_set_preset(overlay, nullptr); }),
                 "tovi_check failed");
    // A null pressed widget is rejected even with a valid overlay.
    EXPECT_CRASH(locked([&] { transition_overlay_set_pressed_widget(overlay, nullptr); }),
                 "tovi_check failed");
}

}  // namespace
