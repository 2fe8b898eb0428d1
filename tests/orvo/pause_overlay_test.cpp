// The pause overlay: its parts and their order, what showing starts (the
// capture, the blink, the drop, the mask), the fade-out that hides it, its
// picture over a timer, and the stops on misuse.

#include <gtest/gtest.h>

#include "host_kernel.h"
#include "main/orvo/widgets/pause_overlay.h"
#include "main/orvo/widgets/timer_label.h"
#include "orvo_widget_fixture.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

// The flex layout's own object, which holds the pause image and the PAUSED text.
lv_obj_t* layout_of(PauseOverlay* overlay) {
    return &flex_layout_get_base(overlay->layout)->obj;
}

TEST_F(OrvoWidgetTest, PauseOverlayIsBuiltHidden) {
    locked([&] {
        PauseOverlay* overlay = pause_overlay_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        lv_obj_t* obj = &overlay->base.obj;
        EXPECT_STREQ(lv_obj_get_class(obj)->name, "widget-pause-overlay");
        EXPECT_FALSE(widget_is_visible(&overlay->base));
        // Bottom to top.
        EXPECT_EQ(lv_obj_get_child(obj, 0), &overlay->snap->base.obj);
        EXPECT_EQ(lv_obj_get_child(obj, 1), layout_of(overlay));
        EXPECT_EQ(lv_obj_get_child(obj, 2), &overlay->mask->base.obj);
        // The snapshot under everything is blurred at full strength and dimmed at 160 of 255.
        EXPECT_EQ(overlay->snap->effect_strength[SnapImageEffectBlur], 255);
        EXPECT_EQ(overlay->snap->effect_strength[SnapImageEffectDim], 160);
        EXPECT_EQ(lv_obj_get_child(layout_of(overlay), 0), &overlay->pause_img->base.obj);
        auto* text = reinterpret_cast<Label*>(lv_obj_get_child(layout_of(overlay), 1));
        EXPECT_STREQ(lv_label_get_text(text->label), "PAUSED");
        EXPECT_EQ(lv_obj_get_style_align(layout_of(overlay), LV_PART_MAIN), LV_ALIGN_CENTER);
        EXPECT_EQ(lv_obj_get_style_y(layout_of(overlay), LV_PART_MAIN), -1);
        // The mask is loaded and set to play its range once, but its timer stays paused until the
        // overlay is shown.
        EXPECT_TRUE(overlay->mask->is_loaded);
        EXPECT_FALSE(overlay->mask->current_range.loop);
        EXPECT_TRUE(lv_timer_get_paused(overlay->mask->timer));
        // Additive blending adds the mask's pixels to what lies below instead of covering it.
        EXPECT_EQ(lv_obj_get_style_blend_mode(overlay->mask->canvas, LV_PART_MAIN),
                  LV_BLEND_MODE_ADDITIVE);
        pause_overlay_free(overlay);
    });
}

TEST_F(OrvoWidgetTest, PauseOverlayShowsBlinksDropsAndFadesOut) {
    PauseOverlay* overlay = nullptr;
    locked([&] {
        overlay = pause_overlay_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        pause_overlay_show(overlay, true);
        EXPECT_TRUE(widget_is_visible(&overlay->base));
        EXPECT_EQ(lv_obj_get_style_opa(&overlay->base.obj, LV_PART_MAIN), LV_OPA_COVER);
        EXPECT_FALSE(lv_obj_has_flag(&overlay->base.obj, LV_OBJ_FLAG_HIDDEN));
        // The text layout starts hidden and waits for the drop checked below.
        EXPECT_TRUE(lv_obj_has_flag(layout_of(overlay), LV_OBJ_FLAG_HIDDEN));
        EXPECT_FALSE(lv_timer_get_paused(overlay->mask->timer));

        const lv_anim_t* blink = anim_of(&overlay->pause_img->base.obj);
        ASSERT_NE(blink, nullptr);
        EXPECT_EQ(blink->start_value, 255);
        EXPECT_EQ(blink->end_value, 0);
        EXPECT_EQ(blink->duration, 666);
        EXPECT_EQ(blink->playback_duration, 666u);
        // After 416 ms the image fades from 255 to 0 over 666 ms and back over 666 ms, repeating
        // while shown.
        EXPECT_EQ(lv_anim_get_delay(blink), 416u);
        EXPECT_EQ(blink->repeat_cnt, LV_ANIM_REPEAT_INFINITE);
        EXPECT_EQ(blink->path_cb, &lv_anim_path_ease_in_out);

        const lv_anim_t* drop = anim_of(layout_of(overlay));
        ASSERT_NE(drop, nullptr);
        EXPECT_EQ(drop->start_value, -4);
        EXPECT_EQ(drop->end_value, -1);
        EXPECT_EQ(drop->duration, 333);
        EXPECT_EQ(lv_anim_get_delay(drop), 83u);
        EXPECT_EQ(drop->path_cb, &lv_anim_path_custom_bezier3);
        // LVGL's bezier points use 1024 for 1.0, so these are about (0.6, 0) and (0.3, 3.0). The
        // eased progress peaks near 1.69, carrying y from -4 past -1 to about +1 before it settles
        // at -1.
        EXPECT_EQ(drop->bezier3.x1, 614);
        EXPECT_EQ(drop->bezier3.y1, 0);
        EXPECT_EQ(drop->bezier3.x2, 307);
        EXPECT_EQ(drop->bezier3.y2, 3072);
        // Showing does not fade the overlay in; it is at full opacity at once.
        EXPECT_EQ(anim_of(&overlay->base.obj), nullptr);
    });
    // The drop ends with the text shown in its place.
    host_clock_set_scale(5.0);
    // At 5 times speed, the 83 ms delay and the 333 ms drop take under 100 ms of real time.
    ASSERT_TRUE(wait_drawn(
        [&](const uint8_t*, const uint8_t*) { return anim_of(layout_of(overlay)) == nullptr; }));
    host_clock_set_scale(1.0);
    locked([&] {
        EXPECT_FALSE(lv_obj_has_flag(layout_of(overlay), LV_OBJ_FLAG_HIDDEN));
        EXPECT_EQ(lv_obj_get_style_y(layout_of(overlay), LV_PART_MAIN), -1);

        // Hiding stops the blink at once and fades the whole overlay, which stays visible until
        // the fade ends.
        pause_overlay_show(overlay, false);
        EXPECT_EQ(anim_of(&overlay->pause_img->base.obj), nullptr);  // no more blinking
        const lv_anim_t* fade = anim_of(&overlay->base.obj);
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->start_value, 255);
        EXPECT_EQ(fade->end_value, 0);
        EXPECT_EQ(fade->duration, 200);
        EXPECT_EQ(fade->path_cb, &lv_anim_path_ease_in_out);
        EXPECT_TRUE(widget_is_visible(&overlay->base));
    });
    // The 200 ms fade takes about 40 ms of real time at 5 times speed.
    ASSERT_TRUE(run_animations_out(5.0));
    locked([&] {
        EXPECT_FALSE(widget_is_visible(&overlay->base));
        // Shown again: fully opaque, the blink back.
        pause_overlay_show(overlay, true);
        EXPECT_TRUE(widget_is_visible(&overlay->base));
        EXPECT_EQ(lv_obj_get_style_opa(&overlay->base.obj, LV_PART_MAIN), LV_OPA_COVER);
        EXPECT_NE(anim_of(&overlay->pause_img->base.obj), nullptr);
        // Showing again restarts the mask from the first frame of its range.
        EXPECT_EQ(overlay->mask->current_idx, overlay->mask->current_range.begin_idx);
    });
}

TEST_F(OrvoWidgetTest, PauseOverlayPicture) {
    PauseOverlay* overlay = nullptr;
    locked([&] {
        TimerLabel* tl = timer_label_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        widget_set_align(&tl->base, AlignCenter);
        timer_label_set_time(tl, 1234);
        overlay = pause_overlay_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
    });
    // The timer is drawn first, so the front already holds it when showing captures the snapshot.
    show_frames();
    locked([&] { pause_overlay_show(overlay, true); });
    // The mask played out and the drop over; the blink held at full.
    host_clock_set_scale(5.0);
    ASSERT_TRUE(wait_drawn([&](const uint8_t*, const uint8_t*) {
        // The mask's timer pauses again once its single pass ends, which marks it as played out.
        return lv_timer_get_paused(overlay->mask->timer) && anim_of(layout_of(overlay)) == nullptr;
    }));
    host_clock_set_scale(1.0);
    locked([&] {
        // The endless blink would differ from frame to frame, so it is deleted and the image fixed
        // at full opacity.
        lv_anim_delete(&overlay->pause_img->base.obj, nullptr);
        lv_obj_set_style_opa(&overlay->pause_img->base.obj, LV_OPA_COVER, LV_PART_MAIN);
    });
    expect_golden_front("pause_overlay");
}

TEST_F(OrvoWidgetTest, PauseOverlayMisuseStops) {
    // A null widget stops at the tovi_check in each call.
    EXPECT_CRASH(pause_overlay_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(pause_overlay_free(nullptr), "tovi_check failed");
    EXPECT_CRASH(pause_overlay_show(nullptr, true), "tovi_check failed");
}

}  // namespace
