// The animated menu: item 0 at rest after loading, moving between the items
// on Up and Down through their transitions, choosing on Ok and Start, which
// keys it takes, a file that cannot be played, its picture, and the stops on
// misuse.

#include <gtest/gtest.h>

#include <vector>

#include "host_kernel.h"
#include "main/orvo/orvo_presets.h"
#include "main/orvo/widgets/anim_menu.h"
#include "orvo_widget_fixture.h"
#include "test_runtime.h"

namespace {

using test::OrvoWidgetTest;

// The menu file puts item i's rest at frames i*(kIdle+kTransition) through that plus kIdle-1,
// followed by kTransition frames of transition: item 0 rests on 0..119 and item 1 on 130..249.
constexpr const char* kMenuPath = ORVO_ANIMATIONS_PATH "start_menu_31x16.anim";
constexpr uint32_t kIdle = 120;
constexpr uint32_t kTransition = 10;

// Fields other than the key and type are value-initialised.
InputEvent key_event(InputKey key, InputType type) {
    InputEvent event{};
    event.key = key;
    event.type = type;
    return event;
}

// Mirrors AnimImageRange with an inclusive end: {0, 119} covers 120 frames.
struct Range {
    uint32_t begin, end;
    bool loop;
};

void expect_range(const AnimImageRange& actual, Range expected) {
    EXPECT_EQ(actual.begin_idx, expected.begin);
    EXPECT_EQ(actual.end_idx, expected.end);
    EXPECT_EQ(actual.loop, expected.loop);
}

TEST_F(OrvoWidgetTest, AnimMenuMovesBetweenItemsAndChooses) {
    std::vector<uint32_t> chosen;
    locked([&] {
        AnimMenu* menu = anim_menu_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        EXPECT_STREQ(lv_obj_get_class(&menu->base.base.obj)->name, "widget-anim-menu");
        anim_menu_set_callback(
            menu,
            [](uint32_t index, void* ctx) {
                // `ctx` is the vector passed as the third argument, so every choice appends the
                // chosen index.
                static_cast<std::vector<uint32_t>*>(ctx)->push_back(index);
            },
            &chosen);
        ASSERT_TRUE(anim_menu_set_source(menu, kMenuPath, kIdle, kTransition));
        EXPECT_EQ(menu->current_idx, 0u);
        // After loading, item 0's rest range plays looped and the timer is running.
        expect_range(menu->base.current_range, {0, 119, true});
        EXPECT_FALSE(lv_timer_get_paused(menu->base.timer));

        struct Step {
            InputKey key;
            InputType type;
            bool consumed;
            uint32_t idx_after;
            Range playing;        // the current range after the event
            bool queued;          // a rest range waits for the transition
            uint32_t chosen_len;  // callbacks so far
        };
        // The rows run in order and each one starts from the state the previous row left. Only
        // short presses of Up, Down, Ok and Start are taken. Up moves from item 0 to item 1, its
        // last item. The transition played is the one after the current item's rest (120..129 from
        // item 0, 250..259 from item 1), with the new item's rest queued behind it.
        const Step steps[] = {
            {InputKeyOk, InputTypeShort, true, 0, {0, 119, true}, false, 1},
            {InputKeyDown, InputTypeShort, true, 0, {0, 119, true}, false, 1},  // already there
            {InputKeyUp, InputTypeLong, false, 0, {0, 119, true}, false, 1},
            {InputKeyUp, InputTypePress, false, 0, {0, 119, true}, false, 1},
            {InputKeyBack, InputTypeShort, false, 0, {0, 119, true}, false, 1},
            {InputKeyRight, InputTypeShort, false, 0, {0, 119, true}, false, 1},
            {InputKeyUp, InputTypeShort, true, 1, {120, 129, false}, true, 1},
            {InputKeyStart, InputTypeShort, true, 1, {120, 129, false}, true, 2},
            {InputKeyUp, InputTypeShort, true, 1, {120, 129, false}, true, 2},  // nothing moves
            {InputKeyDown, InputTypeShort, true, 0, {250, 259, false}, true, 2},
            {InputKeyOk, InputTypeShort, true, 0, {250, 259, false}, true, 3},
        };
        for(const Step& s : steps) {
            SCOPED_TRACE(std::string(input_get_key_name(s.key)) + " " +
                         input_get_type_name(s.type));
            const InputEvent event = key_event(s.key, s.type);
            EXPECT_EQ(widget_input(&menu->base.base, &event), s.consumed);
            EXPECT_EQ(menu->current_idx, s.idx_after);
            expect_range(menu->base.current_range, s.playing);
            EXPECT_EQ(menu->base.has_waiting_range, s.queued);
            if(s.queued) {
                // For item 1, rest is 1*130 = 130, so the queued range is {130, 249, looped}.
                const uint32_t rest = s.idx_after * (kIdle + kTransition);
                expect_range(menu->base.waiting_range, {rest, rest + kIdle - 1, true});
            }
            EXPECT_EQ(chosen.size(), s.chosen_len);
        }
        // Ok and Start both report the current index, in the order the keys arrived.
        EXPECT_EQ(chosen, (std::vector<uint32_t>{0, 1, 0}));
        anim_menu_free(menu);
    });
}

TEST_F(OrvoWidgetTest, AnimMenuRestsOnTheNewItemAfterItsTransition) {
    AnimMenu* menu = nullptr;
    locked([&] {
        menu = anim_menu_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        ASSERT_TRUE(anim_menu_set_source(menu, kMenuPath, kIdle, kTransition));
        const InputEvent up = key_event(InputKeyUp, InputTypeShort);
        widget_input(&menu->base.base, &up);
    });
    // The clock runs at a scale of 5 while the transition plays out, and the scale is set back to
    // 1 before the range is checked.
    host_clock_set_scale(5.0);
    // The condition is checked against the drawn frames (the two buffers are ignored). It holds
    // once the queued rest range has replaced the transition.
    EXPECT_TRUE(wait_drawn([&](const uint8_t*, const uint8_t*) {
        return !menu->base.has_waiting_range && menu->base.current_range.begin_idx == 130;
    }));
    host_clock_set_scale(1.0);
    locked([&] {
        expect_range(menu->base.current_range, {130, 249, true});
        EXPECT_FALSE(lv_timer_get_paused(menu->base.timer));
    });
}

TEST_F(OrvoWidgetTest, AnimMenuWithoutItsFileShowsThePlaceholder) {
    locked([&] {
        AnimMenu* menu = anim_menu_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        EXPECT_FALSE(anim_menu_set_source(menu, "/ext/apps_assets/orvo/animations/none.anim", kIdle,
                                          kTransition));
        // A failed load leaves the widget unloaded, not stopped.
        EXPECT_FALSE(menu->base.is_loaded);
        // Keys are still taken; nothing plays.
        const InputEvent up = key_event(InputKeyUp, InputTypeShort);
        EXPECT_TRUE(widget_input(&menu->base.base, &up));
        EXPECT_FALSE(menu->base.has_waiting_range);
        const InputEvent ok = key_event(InputKeyOk, InputTypeShort);
        // Ok without a callback is still consumed and calls nothing.
        EXPECT_TRUE(widget_input(&menu->base.base, &ok));  // no callback set
    });
}

TEST_F(OrvoWidgetTest, AnimMenuPicture) {
    locked([&] {
        AnimMenu* menu = anim_menu_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        widget_set_align(&menu->base.base, AlignCenter);
        ASSERT_TRUE(anim_menu_set_source(menu, kMenuPath, kIdle, kTransition));
        // Holding frame 0 without a loop makes the picture repeat exactly, so it can match the
        // golden.
        anim_image_set_range(&menu->base, 0, 0, false, false);
    });
    expect_golden_front("anim_menu_item_0");
}

TEST_F(OrvoWidgetTest, AnimMenuMisuseStops) {
    // Every entry point checks its menu pointer and stops the process on null.
    EXPECT_CRASH(anim_menu_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(anim_menu_free(nullptr), "tovi_check failed");
    EXPECT_CRASH(anim_menu_set_source(nullptr, kMenuPath, kIdle, kTransition), "tovi_check failed");
    EXPECT_CRASH(anim_menu_set_callback(nullptr, nullptr, nullptr), "tovi_check failed");
    struct Bad {
        const char* path;
        uint32_t idle, transition;
    };
    // Each entry breaks one argument: a null path, an idle length of zero, or a transition length
    // of zero. Each one is tried on a fresh menu allocated on the main front root.
    for(const Bad& bad : {Bad{nullptr, kIdle, kTransition}, Bad{kMenuPath, 0, kTransition},
                          Bad{kMenuPath, kIdle, 0}}) {
        EXPECT_CRASH(locked([&] {
                         anim_menu_set_source(
                             anim_menu_alloc(root(GuiLayerIdMain, GuiDisplayIdFront)), bad.path,
                             bad.idle, bad.transition);
                     }),
                     "tovi_check failed");
    }
}

}  // namespace
