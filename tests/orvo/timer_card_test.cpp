// The timer card: its texts, the mirror image over the front frame buffer,
// following every second front refresh, showing and hiding its parts, the
// listener gone with the card, its picture beside the front, and the stops
// on misuse.

#include <gtest/gtest.h>

#include "main/orvo/widgets/timer_card.h"
#include "main/orvo/widgets/timer_label.h"
#include "orvo_widget_fixture.h"
#include "src/lv_internal.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

// The LVGL display of the front; the card is built on the back but keeps this one.
lv_display_t* front_of(Gui* gui) {
    return gui->displays[GuiDisplayIdFront].lv_display;
}

lv_display_t* back_of(Gui* gui) {
    return gui->displays[GuiDisplayIdBack].lv_display;
}

TEST_F(OrvoWidgetTest, TimerCardMirrorsTheFrontAndShowsTheTime) {
    locked([&] {
        TimerCard* card = timer_card_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        EXPECT_EQ(timer_card_get_base(card), &card->base);
        EXPECT_STREQ(lv_obj_get_class(&card->base.obj)->name, "widget-timer-card");
        // The card keeps the front display, whose refresh events drive its copy.
        EXPECT_EQ(card->display, front_of(gui));
        EXPECT_STREQ(lv_label_get_text(card->top_static_text->label), "ACTIVE");
        EXPECT_STREQ(lv_label_get_text(card->bottom_static_text->label), "LEFT");

        const lv_image_dsc_t& dsc = card->mirror_image_dsc;
        EXPECT_EQ(dsc.header.cf, LV_COLOR_FORMAT_RGB888);
        EXPECT_EQ(dsc.header.w, 72u);
        EXPECT_EQ(dsc.header.h, 16u);
        // RGB888 takes 3 bytes a pixel: the stride is 72 x 3 = 216, and the size is 216 x 16 =
        // 3456.
        EXPECT_EQ(dsc.header.stride, 216u);
        EXPECT_EQ(dsc.data_size, 3456u);
        // The descriptor points at the front's frame buffer itself, so the image shows whatever
        // the front last drew.
        EXPECT_EQ(dsc.data, gui_display_get_frame_buffer(gui, GuiDisplayIdFront));
        EXPECT_EQ(lv_image_get_src(card->mirror_image), &dsc);
        lv_obj_update_layout(&card->base.obj);
        // The 72 x 16 picture is shown at 144 x 32, twice its size each way.
        EXPECT_EQ(lv_obj_get_width(card->mirror_image), 144);
        EXPECT_EQ(lv_obj_get_height(card->mirror_image), 32);
        EXPECT_EQ(lv_obj_get_width(&card->base.obj),
                  lv_obj_get_content_width(lv_obj_get_parent(&card->base.obj)));

        struct Case {
            uint32_t time_s;
            const char* text;
        };
        // Times under an hour read MM:SS with leading zeros, and from an hour on H:MM:SS: 1499 s
        // is 24 min 59 s, and 36061 s is 10 h 1 min 1 s.
        for(const Case& c : {Case{1499, "24:59"},
                             {3600, "1:00:00"},
                             {0, "00:00"},
                             {59, "00:59"},
                             {3599, "59:59"},
                             {36061, "10:01:01"}}) {
            timer_card_set_time(card, c.time_s);
            EXPECT_STREQ(lv_label_get_text(card->bottom_timer_text->label), c.text) << c.time_s;
        }

        auto opa = [](auto* part) { return lv_obj_get_style_opa(&part->base.obj, LV_PART_MAIN); };
        // Parts are hidden by opacity, not by the hidden flag; the header call leaves the time
        // untouched.
        timer_card_show_header(card, false);
        EXPECT_EQ(opa(card->left_image), LV_OPA_TRANSP);
        EXPECT_EQ(opa(card->top_static_text), LV_OPA_TRANSP);
        EXPECT_EQ(opa(card->right_image), LV_OPA_TRANSP);
        EXPECT_EQ(opa(card->bottom_timer_text), LV_OPA_COVER);
        timer_card_show_time(card, false);
        EXPECT_EQ(opa(card->bottom_timer_text), LV_OPA_TRANSP);
        EXPECT_EQ(opa(card->bottom_static_text), LV_OPA_TRANSP);
        timer_card_show_header(card, true);
        timer_card_show_time(card, true);
        for(int32_t o : {opa(card->left_image), opa(card->top_static_text), opa(card->right_image),
                         opa(card->bottom_timer_text), opa(card->bottom_static_text)})
            EXPECT_EQ(o, LV_OPA_COVER);
        timer_card_free(card);
        // Its listener went with it.
        lv_display_send_event(front_of(gui), LV_EVENT_REFR_READY, nullptr);
    });
}

TEST_F(OrvoWidgetTest, TimerCardRedrawsOnEverySecondFrontRefresh) {
    TimerCard* card = nullptr;
    locked([&] { card = timer_card_alloc(root(GuiLayerIdMain, GuiDisplayIdBack)); });
    // Each REFR_READY adds one to refresh_count, and the back is invalidated only when the count
    // before the event was even: 0 and 2 redraw, 1 and 7 do not.
    for(uint32_t count : {0u, 1u, 2u, 7u}) {
        SCOPED_TRACE(count);
        // Drawing the frames first empties the back's invalid areas, so any found afterwards come
        // from the event.
        show_frames();
        locked([&] {
            lv_display_t* back = back_of(gui);
            ASSERT_TRUE(back->inv_areas.empty() && !back->inv_full);
            // refresh_count is set directly to choose which parity is tested.
            card->refresh_count = count;
            lv_display_send_event(front_of(gui), LV_EVENT_REFR_READY, nullptr);
            EXPECT_EQ(card->refresh_count, count + 1);
            // A non-empty inv_areas means the event invalidated part of the back.
            EXPECT_EQ(!back->inv_areas.empty(), count % 2 == 0);
        });
    }
    // The card holds the GUI record: freed before the GUI goes.
    locked([&] { timer_card_free(card); });
}

TEST_F(OrvoWidgetTest, TimerCardPicture) {
    TimerCard* card = nullptr;
    locked([&] {
        TimerLabel* tl = timer_label_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        widget_set_align(&tl->base, AlignCenter);
        timer_label_set_time(tl, 1500);
        card = timer_card_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        timer_card_set_time(card, 1500);
    });
    show_frames();
    // The front's last frame reaches the copy at the next even refresh.
    locked([&] { lv_display_send_event(front_of(gui), LV_EVENT_REFR_READY, nullptr); });
    locked([&] { lv_display_send_event(front_of(gui), LV_EVENT_REFR_READY, nullptr); });
    expect_goldens("timer_card");
    locked([&] { timer_card_free(card); });
}

TEST_F(OrvoWidgetTest, TimerCardMisuseStops) {
    // A null card stops at tovi_check in each call.
    EXPECT_CRASH(timer_card_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(timer_card_free(nullptr), "tovi_check failed");
    EXPECT_CRASH(timer_card_get_base(nullptr), "tovi_check failed");
    EXPECT_CRASH(timer_card_show_header(nullptr, true), "tovi_check failed");
    EXPECT_CRASH(timer_card_show_time(nullptr, true), "tovi_check failed");
    EXPECT_CRASH(timer_card_set_time(nullptr, 1), "tovi_check failed");
}

}  // namespace
