// The GUI service: layers and their roots, input dispatch across layers and
// widget trees, the widget base, flushing into the display services, and the
// stops on misuse.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui_fixture.h"
#include "services/back_display/back_display_frame.h"
#include "services/front_display/front_display_frame.h"
#include "test_runtime.h"

namespace {

using test::GuiTest;
using namespace std::chrono_literals;

// Short presses of up, down and ok that the dispatch tests feed in; the tests look only at which
// callbacks run and at the result, not at the fields after the type.
const InputEvent kShortUp = {InputKeyUp, InputTypeShort, 0, 1};
const InputEvent kShortDown = {InputKeyDown, InputTypeShort, 0, 2};
const InputEvent kShortOk = {InputKeyOk, InputTypeShort, 0, 3};

// Records the order in which callbacks and hooks are asked.
struct Journal {
    // Names in the order the probes were called; a test clears it between dispatches to compare
    // each run on its own.
    std::vector<std::string> calls;
};

// Context for one callback or widget hook: the journal to write to, the name to write and the
// value to return. `consume` is read on every call, so changing it between dispatches changes
// later results.
struct Probe {
    Journal* journal;
    std::string name;
    bool consume;
};

// Ignores the event: it only logs the probe's name and returns its `consume`, so the outcome
// depends only on the order of calls.
bool probe_callback(const InputEvent* event, void* context) {
    (void)event;
    auto* probe = static_cast<Probe*>(context);
    probe->journal->calls.push_back(probe->name);
    return probe->consume;
}

// Distinct functions: a layer holds each callback once.
bool probe_callback_b(const InputEvent* event, void* context) {
    return probe_callback(event, context);
}

// Widgets find their probe in the LVGL user data.
bool probe_hook(Widget* widget, const InputEvent* event) {
    // The widget's user data must be the Probe stored by probe_widget; the hook reads it back as
    // the callback context.
    return probe_callback(event, lv_obj_get_user_data(&widget->obj));
}

// Only the probe's address is stored in the widget, so the Probe must outlive the widget for as
// long as input can reach it.
Widget* probe_widget(Widget* parent, Probe* probe) {
    Widget* widget = widget_alloc(parent);
    lv_obj_set_user_data(&widget->obj, probe);
    widget_set_input_feed_callback(widget, probe_hook);
    return widget;
}

using Calls = std::vector<std::string>;

// Four probes on three layers. The system callback is asked first, then the main layer's callbacks
// with the newest first. The older main callback consumes, so the bottom layer is never reached
// and dispatch returns true.
TEST_F(GuiTest, LayerCallbacksAreAllAskedNewestFirstAndAConsumingLayerStopsTheEvent) {
    Journal journal;
    Probe system{&journal, "system", false};
    Probe older{&journal, "main-older", true};
    Probe newer{&journal, "main-newer", false};
    Probe bottom{&journal, "bottom", true};
    gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdSystem), probe_callback, &system);
    GuiLayer* main = gui_get_layer(gui, GuiLayerIdMain);
    gui_layer_add_input_callback(main, probe_callback, &older);
    // A second function is needed here; registering probe_callback twice on one layer stops the
    // system, as the death test checks.
    gui_layer_add_input_callback(main, probe_callback_b, &newer);
    gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdBottom), probe_callback, &bottom);

    bool consumed = false;
    locked([&] { consumed = gui_input_dispatch(gui, &kShortUp); });
    EXPECT_TRUE(consumed);
    EXPECT_EQ(journal.calls, (Calls{"system", "main-newer", "main-older"}));

    // Without the consuming callback the event goes on to the bottom layer.
    gui_layer_remove_input_callback(main, probe_callback);
    gui_layer_remove_input_callback(main, probe_callback);  // absent: nothing
    journal.calls.clear();
    // "main-newer" does not consume, so the event passes on to the bottom probe, which consumes
    // it.
    locked([&] { gui_input_dispatch(gui, &kShortUp); });
    EXPECT_EQ(journal.calls, (Calls{"system", "main-newer", "bottom"}));
}

// The top layer has a widget tree on each display and its own callback, and the main layer has a
// callback too.
TEST_F(GuiTest, WidgetTreesOfBothDisplaysAreAllAskedAndKeepTheLayersCallbacksOut) {
    Journal journal;
    Probe front{&journal, "top-front", true};
    Probe back{&journal, "top-back", false};
    Probe top_callback{&journal, "top-callback", true};
    Probe main_callback{&journal, "main-callback", true};
    locked([&] {
        // The front tree's probe consumes and the back tree's probe does not. The expected journal
        // shows the back tree is still asked after the front one consumed.
        probe_widget(root(GuiLayerIdTop, GuiDisplayIdFront), &front);
        probe_widget(root(GuiLayerIdTop, GuiDisplayIdBack), &back);
    });
    gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdTop), probe_callback, &top_callback);
    gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdMain), probe_callback,
                                 &main_callback);

    bool consumed = false;
    locked([&] { consumed = gui_input_dispatch(gui, &kShortOk); });
    EXPECT_TRUE(consumed);
    // The back tree is asked after the front one consumed; the layer's own
    // callbacks and later layers see nothing.
    EXPECT_EQ(journal.calls, (Calls{"top-front", "top-back"}));
}

// Builds a tree under the back main root: a parent holding a hidden child with its own child, a
// plain LVGL object with a probe widget inside it, and a last widget. Only the parent and the last
// widget are visible widget children that dispatch reaches.
TEST_F(GuiTest, WidgetInputWalksVisibleWidgetChildrenOnly) {
    Journal journal;
    Probe parent{&journal, "parent", false};
    Probe hidden{&journal, "hidden", true};
    Probe under_hidden{&journal, "under-hidden", true};
    Probe under_plain{&journal, "under-plain", true};
    Probe last{&journal, "last", false};
    Probe main_callback{&journal, "main-callback", false};
    locked([&] {
        Widget* top = probe_widget(root(GuiLayerIdMain, GuiDisplayIdBack), &parent);
        Widget* hidden_widget = probe_widget(top, &hidden);
        probe_widget(hidden_widget, &under_hidden);
        widget_set_visible(hidden_widget, false);
        // Plain LVGL objects are not descended into.
        lv_obj_t* plain = lv_obj_create(&top->obj);
        // The probe widget is placed inside the plain object, so only a walk through that
        // non-widget object could reach it.
        probe_widget(reinterpret_cast<Widget*>(plain), &under_plain);
        probe_widget(top, &last);
        EXPECT_FALSE(widget_is_visible(hidden_widget));
    });
    gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdMain), probe_callback,
                                 &main_callback);

    bool consumed = true;
    locked([&] { consumed = gui_input_dispatch(gui, &kShortOk); });
    // No hook that is reached consumes, so the main layer's callback is asked and dispatch returns
    // false.
    EXPECT_FALSE(consumed);
    EXPECT_EQ(journal.calls, (Calls{"parent", "last", "main-callback"}));

    // A hook that consumes keeps the widget's children out.
    parent.consume = true;
    journal.calls.clear();
    locked([&] { consumed = gui_input_dispatch(gui, &kShortOk); });
    EXPECT_TRUE(consumed);
    EXPECT_EQ(journal.calls, (Calls{"parent"}));
}

// The list is 40 high with 55 of content, which gives 15 pixels of overflow. Up moves scroll_y 0
// to 10, then clamps at 15. Down goes to 5, then 0, and stays at 0.
TEST_F(GuiTest, TheScrollingHookScrollsByTenAndNeverConsumes) {
    Journal journal;
    Probe main_callback{&journal, "main-callback", false};
    Widget* list = nullptr;
    locked([&] {
        list = widget_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        widget_set_height(list, 40);
        Widget* content = widget_alloc(list);
        widget_set_height(content, 55);
        // With the mode On, up and down scroll the list; the steps below rely on that.
        widget_set_scrollbar_mode(list, WidgetScrollBarModeOn);
    });
    gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdMain), probe_callback,
                                 &main_callback);

    struct Step {
        const InputEvent* event;
        int32_t scroll_y;
    };
    // Up scrolls by -10 in LVGL's sense: the content moves up and the view
    // goes down it; twice reaches the end of the 15 pixels of overflow.
    for(const Step& step : {Step{&kShortUp, 10}, Step{&kShortUp, 15}, Step{&kShortDown, 5},
                            Step{&kShortDown, 0}, Step{&kShortDown, 0}}) {
        bool consumed = true;
        locked([&] {
            consumed = gui_input_dispatch(gui, step.event);
            EXPECT_EQ(lv_obj_get_scroll_y(&list->obj), step.scroll_y);
        });
        EXPECT_FALSE(consumed);
    }
    // One callback for each of the five steps: the scrolling hook never consumes, so every event
    // reaches the main layer.
    EXPECT_EQ(journal.calls.size(), 5u);

    // Off removes the hook.
    locked([&] {
        widget_set_scrollbar_mode(list, WidgetScrollBarModeOff);
        // With the scroll at 0, an up would move it to 10 if the hook were still there; staying at
        // 0 shows it is gone.
        gui_input_dispatch(gui, &kShortUp);
        EXPECT_EQ(lv_obj_get_scroll_y(&list->obj), 0);
    });
}

// Events published from the test thread are delivered through the GUI thread. The test polls for
// up to 20 s until all 40 have arrived.
TEST_F(GuiTest, EventsFromTheInputHubReachTheLayersOnTheGuiThread) {
    struct Seen {
        // Atomic because the callback writes these on the GUI thread while the test thread reads
        // them.
        std::atomic<int> count{0};
        std::atomic<uint32_t> last_sequence{0};
    } seen;
    auto callback = [](const InputEvent* event, void* context) {
        auto* s = static_cast<Seen*>(context);
        s->last_sequence = event->sequence_number;
        s->count++;
        return true;
    };
    gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdBottom), callback, &seen);
    for(uint32_t sequence = 1; sequence <= 40; sequence++)
        test::publish_input(InputKeyOk, InputTypePress, sequence);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while(seen.count < 40 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(seen.count, 40);
    // Only the last delivered sequence number is checked: it must be the 40th published.
    EXPECT_EQ(seen.last_sequence, 40u);
    // Removed before `seen` goes out of scope, because the layer keeps its address as the callback
    // context.
    gui_layer_remove_input_callback(gui_get_layer(gui, GuiLayerIdBottom), callback);
}

// A fresh widget is expected to take its root's full size. So its width and height give the root's
// size: 72 x 16 on the front, 160 x 80 on the back except for the back main layer. That layer is
// 148 wide at x 0, leaving the right 12 columns free.
TEST_F(GuiTest, LayerRootsSpanTheirDisplayAndTheBackMainLayerLeavesTwelveColumns) {
    locked([&] {
        struct Case {
            GuiLayerId layer;
            GuiDisplayId display;
            int32_t width;
            int32_t height;
        };
        for(const Case& c : {Case{GuiLayerIdSystem, GuiDisplayIdFront, 72, 16},
                             Case{GuiLayerIdMain, GuiDisplayIdFront, 72, 16},
                             Case{GuiLayerIdMain, GuiDisplayIdBack, 148, 80},
                             Case{GuiLayerIdTop, GuiDisplayIdBack, 160, 80},
                             Case{GuiLayerIdBottom, GuiDisplayIdBack, 160, 80}}) {
            Widget* widget = widget_alloc(root(c.layer, c.display));
            // Sizes are read only after a layout pass; without it the widget's width and height
            // would not reflect its root yet.
            lv_obj_update_layout(&widget->obj);
            EXPECT_EQ(widget_get_width(widget), c.width) << int(c.layer) << "/" << int(c.display);
            EXPECT_EQ(widget_get_height(widget), c.height);
            EXPECT_EQ(lv_obj_get_x(&widget->obj), 0);
            // Freed so that each case finds its root empty.
            widget_free(widget);
        }
        // Each layer has its own roots.
        EXPECT_NE(root(GuiLayerIdTop, GuiDisplayIdFront),
                  root(GuiLayerIdSystem, GuiDisplayIdFront));
        // The back main root hangs directly under the back display's active screen.
        EXPECT_EQ(lv_obj_get_parent(&root(GuiLayerIdMain, GuiDisplayIdBack)->obj),
                  lv_display_get_screen_active(gui->displays[GuiDisplayIdBack].lv_display));
    });
}

// The front widget is 20 x 8 at (3, 4) and covers x 3 to 22, y 4 to 11. The back widget is 50 x
// 30, centred in the 148 x 80 main root, and covers x 49 to 98, y 25 to 54.
TEST_F(GuiTest, RenderedFramesReachBothModelsPixelForPixel) {
    locked([&] {
        Widget* front = widget_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        widget_set_width(front, 20);
        widget_set_height(front, 8);
        widget_set_pos(front, 3, 4);
        widget_set_background_color(front, Color{0x40, 0x80, 0xFF}, 1.0f);
        Widget* back = widget_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        widget_set_width(back, 50);
        widget_set_height(back, 30);
        widget_set_align(back, AlignCenter);
        widget_set_background_color(back, Color{0xC0, 0xC0, 0xC0}, 0.5f);
    });
    ASSERT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t* back) {
        // Front pixel (10, 5) is at byte (5 * 72 + 10) * 3 = 1110, with 3 bytes a pixel. Back
        // pixel (74, 40) is at byte 40 * 160 + 74 = 6474, with 1 byte a pixel. Both pixels lie
        // inside their widgets.
        return front[(5 * 72 + 10) * 3] != 0 && back[40 * 160 + 74] != 0;
    }));
    // Waits until the display models have taken the rendered frames, after the buffers themselves
    // showed the widgets.
    ASSERT_TRUE(wait_models_show_frames());
    locked([&] {
        const uint8_t* front = gui_display_get_frame_buffer(gui, GuiDisplayIdFront);
        const uint8_t* pixel = front + (5 * 72 + 10) * 3;
        EXPECT_EQ(pixel[0], 0x40);  // blue, green, red
        EXPECT_EQ(pixel[1], 0x80);
        EXPECT_EQ(pixel[2], 0xFF);
        // Pixel (0, 0) lies outside the front widget and stays black.
        EXPECT_EQ(front[0], 0);
        const uint8_t* back = gui_display_get_frame_buffer(gui, GuiDisplayIdBack);
        // Half of 0xC0 over the black screen, in the middle of the main layer.
        EXPECT_NEAR(back[40 * 160 + 74], 0x60, 1);
        EXPECT_EQ(back[0], 0);
    });
}

// A full white front widget is drawn first, so each brightness shows up in the model's frames.
TEST_F(GuiTest, TheBrightnessFollowsTheLightLevel) {
    locked([&] {
        Widget* front = widget_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        widget_set_background_color(front, Color{0xFF, 0xFF, 0xFF}, 1.0f);
    });
    ASSERT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t*) { return front[0] == 0xFF; }));
    ASSERT_TRUE(wait_models_show_frames(0));
    for(uint8_t level : {5, 10, 0}) {
        test::publish_light_level(level);
        // Each published light level must show up both in the front frames and in the back panel's
        // contrast, which must equal back_display_contrast_auto for that level.
        EXPECT_TRUE(wait_models_show_frames(level)) << int(level);
        EXPECT_TRUE(panel->wait_until(
            [&](const sim::Ssd1320Model::State& s) {
                return s.contrast == back_display_contrast_auto(level);
            },
            20s));
    }
    // Levels 5 and 0 give different front brightness, so a level that was not applied would be
    // noticed.
    EXPECT_NE(front_display_brightness(5, 255), front_display_brightness(0, 255));
}

// Reads the render tick's state on the GUI thread, which owns it, from a
// layer callback: dispatch runs there before the GUI lock is let go.
bool render_ticking(Gui* gui) {
    // `state` stays -1 until the callback has run, then becomes 1 or 0.
    struct Query {
        Gui* gui;
        std::atomic<int> state{-1};
    } query{gui};
    auto read = [](const InputEvent*, void* context) {
        auto* q = static_cast<Query*>(context);
        q->state = q->gui->render_ticking ? 1 : 0;
        return true;
    };
    GuiLayer* bottom = gui_get_layer(gui, GuiLayerIdBottom);
    gui_layer_add_input_callback(bottom, read, &query);
    // The press must reach the bottom layer for the loop below to end; the loop has no deadline of
    // its own.
    test::publish_input(InputKeyOk, InputTypePress);
    while(query.state < 0)
        std::this_thread::sleep_for(1ms);
    // Removed before `query` goes out of scope, because the layer keeps its address.
    gui_layer_remove_input_callback(bottom, read);
    return query.state == 1;
}

// Each poll sends an input event of its own, through render_ticking. The function gives up with
// false once 20 s have passed.
bool wait_render_ticking(Gui* gui, bool ticking) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while(render_ticking(gui) != ticking) {
        if(std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST_F(GuiTest, AStillPictureStopsTheRenderTickAndAChangeStartsIt) {
    // With nothing on screen, the render tick must already be stopped.
    ASSERT_TRUE(wait_render_ticking(gui, false));
    Widget* widget = nullptr;
    locked([&] {
        widget = widget_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        widget_set_background_color(widget, Color{0, 0, 0xFF}, 1.0f);
    });
    ASSERT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t*) { return front[2] == 0xFF; }));
    ASSERT_TRUE(wait_models_show_frames());
    // Once the drawn picture has reached the models and nothing changes, the tick stops again.
    EXPECT_TRUE(wait_render_ticking(gui, false));
    // An animation keeps it going until it ends.
    locked([&] {
        lv_anim_t anim;
        lv_anim_init(&anim);
        lv_anim_set_var(&anim, &widget->obj);
        lv_anim_set_values(&anim, 0, 40);
        lv_anim_set_duration(&anim, 200);
        lv_anim_set_exec_cb(
            &anim, [](void* obj, int32_t x) { lv_obj_set_x(static_cast<lv_obj_t*>(obj), x); });
        lv_anim_start(&anim);
    });
    // Checked at once, right after lv_anim_start, while the 200 ms animation is running.
    EXPECT_TRUE(render_ticking(gui));
    ASSERT_TRUE(wait_drawn([](const uint8_t* front, const uint8_t*) {
        // Byte 2 of a pixel takes the colour's third component, as in the frame test above. So the
        // widget has left x 0 and covers x 40 once the animation reaches its end value.
        return front[2] == 0 && front[(40) * 3 + 2] == 0xFF;
    }));
    EXPECT_TRUE(wait_render_ticking(gui, false));
}

// A warning must appear with the "[W][Gui]" tag and its formatted text, and must end in a single
// line break.
TEST_F(GuiTest, LvglLogLinesGoToTheLogAtTheirLevel) {
    test::LogCapture capture;
    LV_LOG_WARN("careful %d", 7);
    LV_LOG_USER("from the user");
    const std::string text = capture.text();
    EXPECT_NE(text.find("[W][Gui]"), std::string::npos) << text;
    EXPECT_NE(text.find("careful 7"), std::string::npos);
    EXPECT_EQ(text.find("careful 7\n\n"), std::string::npos);
}

using GuiDeathTest = GuiTest;

TEST_F(GuiDeathTest, MisuseStopsTheSystem) {
    GuiLayer* main = gui_get_layer(gui, GuiLayerIdMain);
    // Out-of-range layer and display ids stop the system.
    EXPECT_CRASH(gui_get_layer(gui, GuiLayerIdMax), "tovi_check failed");
    EXPECT_CRASH(gui_layer_get_root_widget(main, GuiDisplayIdMax), "tovi_check failed");
    // The same function added twice to one layer stops the system; this is why the tests above use
    // probe_callback_b.
    EXPECT_CRASH(
        {
            gui_layer_add_input_callback(main, probe_callback, nullptr);
            gui_layer_add_input_callback(main, probe_callback, nullptr);
        },
        "tovi_check failed");
    // A null callback function stops the system; a null context was accepted on the line before.
    EXPECT_CRASH(gui_layer_add_input_callback(main, nullptr, nullptr), "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     // One past AlignCenter, and WidgetScrollBarModeCount below, are outside the
                     // valid ranges and stop the system.
                     widget_set_align(widget_alloc(root(GuiLayerIdMain, GuiDisplayIdFront)),
                                      static_cast<Align>(AlignCenter + 1));
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     widget_set_scrollbar_mode(
                         widget_alloc(root(GuiLayerIdMain, GuiDisplayIdFront)),
                         WidgetScrollBarModeCount);
                 }),
                 "tovi_check failed");
}

// The front display is given a static buffer of its own size in place of the GUI's buffer, then
// forced to redraw. Flushing that buffer must stop the system.
TEST_F(GuiDeathTest, AFlushOfAForeignBufferStopsTheSystem) {
    EXPECT_CRASH(locked([&] {
                     static uint8_t foreign[72 * 16 * 3];
                     lv_display_t* display = gui->displays[GuiDisplayIdFront].lv_display;
                     lv_display_set_buffers(display, foreign, nullptr, sizeof(foreign),
                                            LV_DISPLAY_RENDER_MODE_DIRECT);
                     lv_obj_invalidate(lv_display_get_screen_active(display));
                     lv_refr_now(display);
                 }),
                 "tovi_check failed");
}

}  // namespace
