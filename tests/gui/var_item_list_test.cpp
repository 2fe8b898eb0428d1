// The variable-item list: the texts of each item type, editing with steps,
// limits and callbacks, Back handed on while browsing, and its pictures.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/gui/modules/var_item_list.h"
#include "widget_goldens.h"

namespace {

using test::WidgetTest;

InputEvent key(InputKey k) {
    // A short press, with the remaining two fields zero.
    return InputEvent{k, InputTypeShort, 0, 0};
}

struct Recorder {
    // Filled by on_change, which reads the value at the moment of each callback.
    std::vector<int32_t> values;  // the value at each call
    VarItem* last = nullptr;
};

void on_change(VarItem* item, void* context) {
    auto* recorder = static_cast<Recorder*>(context);
    recorder->values.push_back(var_item_get_value(item));
    recorder->last = item;
}

const char* text_of(VarItem* item) {
    return lv_label_get_text(item->editor->text);
}

// A key-value item's value is the index of its pair: setting it by key 90 gives index 2.
const VarItemKeyValue kVolumes[] = {{"Quiet", 20}, {"Normal", 50}, {"Loud", 90}};

TEST_F(WidgetTest, EditorTextsFollowTypeValueFlagsAndSuffix) {
    struct Case {
        const char* name;
        std::function<VarItem*(VarItemList*)> add;
        std::function<void(VarItem*)> change;  // may be empty
        const char* text;
        bool left_disabled;
        bool right_disabled;
    };
    const char* sizes[] = {"Small", "Large"};
    // Minutes from 0 to 180 in steps of 5.
    auto timebox = [](VarItemList* list) {
        return var_item_list_add_timebox(list, "Focus", 0, 180, 5, nullptr, nullptr);
    };
    auto spinbox = [](VarItemList* list) {
        return var_item_list_add_spinbox(list, "Gain", "dB", -6, 6, 3, nullptr, nullptr);
    };
    auto set = [](int32_t value) {
        return [value](VarItem* item) { var_item_set_value(item, value); };
    };
    // The texts show whole hours as "1 h", hours and minutes as "1:05" and under an hour as "5 m".
    // A value at the minimum disables the left arrow, and one at the maximum disables the right
    // arrow. A selector's value is its choice's index.
    const Case cases[] = {
        {"timebox hours", timebox, set(60), "1 h", false, false},
        {"timebox two hours", timebox, set(120), "2 h", false, false},
        {"timebox hours and minutes", timebox, set(65), "1:05", false, false},
        {"timebox hour and a half", timebox, set(90), "1:30", false, false},
        {"timebox minutes", timebox, set(5), "5 m", false, false},
        {"timebox at min", timebox, nullptr, "0 m", true, false},
        {"timebox infinite max", timebox,
         [](VarItem* item) {
             var_item_set_value(item, 180);
             // The infinite-max flag shows "∞" only when the value is at the maximum; at 175 the
             // item still reads "2:55".
             var_item_set_flags(item, VAR_ITEM_FLAG_MAX_INFINITE);
         },
         "∞", false, true},
        {"max flag below max", timebox,
         [](VarItem* item) {
             var_item_set_value(item, 175);
             var_item_set_flags(item, VAR_ITEM_FLAG_MAX_INFINITE);
         },
         "2:55", false, false},
        {"spinbox with suffix", spinbox, set(3), "3 dB", false, false},
        {"spinbox at min", spinbox, nullptr, "-6 dB", true, false},
        {"spinbox infinite min", spinbox,
         [](VarItem* item) { var_item_set_flags(item, VAR_ITEM_FLAG_MIN_INFINITE); }, "∞", true,
         false},
        {"spinbox without suffix",
         [](VarItemList* list) {
             return var_item_list_add_spinbox(list, "Rounds", nullptr, 1, 9, 1, nullptr, nullptr);
         },
         set(9), "9", false, true},
        {"selector with suffix",
         [&](VarItemList* list) {
             return var_item_list_add_selector(list, "Font", "px", sizes, 2, nullptr, nullptr);
         },
         set(1), "Large px", false, true},
        {"selector without suffix",
         [&](VarItemList* list) {
             return var_item_list_add_selector(list, "Font", nullptr, sizes, 2, nullptr, nullptr);
         },
         nullptr, "Small", true, false},
        {"key value",
         [](VarItemList* list) {
             // The pair with value 50 is "Normal", at index 1 of 3, so both arrows stay enabled.
             return var_item_list_add_selector_key_value(list, "Volume", nullptr, kVolumes, 3,
                                                         nullptr, nullptr);
         },
         [](VarItem* item) { var_item_set_value_key_value(item, kVolumes, 50); }, "Normal", false,
         false},
        {"switch off",
         [](VarItemList* list) {
             return var_item_list_add_switch(list, "Sound", nullptr, nullptr);
         },
         nullptr, "Off", true, false},
        {"switch on",
         [](VarItemList* list) {
             return var_item_list_add_switch(list, "Sound", nullptr, nullptr);
         },
         set(1), "On", false, true},
    };
    locked([&] {
        VarItemList* list = var_item_list_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        for(const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Every case adds a fresh item to the same list and checks only that item.
            VarItem* item = c.add(list);
            if(c.change) c.change(item);
            EXPECT_STREQ(text_of(item), c.text);
            EXPECT_EQ(lv_obj_has_state(item->editor->arrow_left, LV_STATE_DISABLED),
                      c.left_disabled);
            EXPECT_EQ(lv_obj_has_state(item->editor->arrow_right, LV_STATE_DISABLED),
                      c.right_disabled);
        }
        var_item_list_free(list);
    });
}

TEST_F(WidgetTest, SelectorsOwnCopiesOfTheirTexts) {
    locked([&] {
        VarItemList* list = var_item_list_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        char first[] = "Red";
        char second[] = "Blue";
        const char* choices[] = {first, second};
        char suffix[] = "ink";
        VarItem* item =
            var_item_list_add_selector(list, "Colour", suffix, choices, 2, nullptr, nullptr);
        // Changing the caller's arrays after the add changes nothing shown, since the selector
        // keeps its own copies.
        first[0] = 'X';
        suffix[0] = 'X';
        EXPECT_STREQ(text_of(item), "Red ink");
        var_item_set_value(item, 1);
        EXPECT_STREQ(text_of(item), "Blue ink");
        EXPECT_EQ(item->editor->choices->count, 2u);
        EXPECT_EQ(item->editor->type, VarItemTypeSelector);
    });
}

TEST_F(WidgetTest, EditingStepsWithinTheLimitsAndCallsBackAsDesigned) {
    struct Case {
        const char* name;
        std::vector<InputKey> keys;
        std::vector<int32_t> calls;  // the value at each callback
        int32_t value;
    };
    // The spin box runs 0 to 30 in steps of 10, the second item of the list.
    const Case cases[] = {
        {"two steps and Back",
         {InputKeyOk, InputKeyUp, InputKeyUp, InputKeyBack},
         {10, 20, 20},
         20},
        {"two steps and Ok", {InputKeyOk, InputKeyUp, InputKeyUp, InputKeyOk}, {10, 20}, 20},
        {"Start enters and leaves", {InputKeyStart, InputKeyUp, InputKeyStart}, {10}, 10},
        {"up to the limit",
         {InputKeyOk, InputKeyUp, InputKeyUp, InputKeyUp, InputKeyUp, InputKeyUp, InputKeyOk},
         {10, 20, 30},
         30},
        {"down at the minimum", {InputKeyOk, InputKeyDown, InputKeyOk}, {}, 0},
        {"up and down", {InputKeyOk, InputKeyUp, InputKeyDown, InputKeyBack}, {10, 0, 0}, 0},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        VarItemList* list = nullptr;
        VarItem* item = nullptr;
        locked([&] {
            // A new list and recorder for each case, so callbacks and values do not carry over
            // between cases.
            list = var_item_list_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
            var_item_list_add_switch(list, "First", on_change, &recorder);
            item =
                var_item_list_add_spinbox(list, "Level", nullptr, 0, 30, 10, on_change, &recorder);
            const InputEvent up = key(InputKeyUp);
            // Focus starts on "First"; one Up moves it to the spin box, as the next line checks.
            EXPECT_TRUE(gui_input_dispatch(gui, &up));
            EXPECT_EQ(lv_group_get_focused(list->group), &item->base);
            for(InputKey k : c.keys) {
                const InputEvent event = key(k);
                EXPECT_TRUE(gui_input_dispatch(gui, &event)) << k;
            }
        });
        EXPECT_EQ(recorder.values, c.calls);
        // With no callback, last is left null and there is no item to compare.
        if(!c.calls.empty()) {
            EXPECT_EQ(recorder.last, item);
        }
        locked([&] {
            EXPECT_EQ(var_item_get_value(item), c.value);
            // Every sequence ends outside editing.
            EXPECT_EQ(list->edited, nullptr);
            var_item_list_free(list);
        });
    }
}

TEST_F(WidgetTest, EditModeMovesTheHighlightFromTheRowToTheEditor) {
    locked([&] {
        VarItemList* list = var_item_list_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        VarItem* item = var_item_list_add_timebox(list, "Focus", 5, 60, 5, nullptr, nullptr);
        auto has = [](lv_obj_t* obj, lv_state_t state) { return lv_obj_has_state(obj, state); };
        EXPECT_TRUE(has(&item->base, LV_STATE_FOCUSED));
        EXPECT_TRUE(has(item->cursor, LV_STATE_FOCUSED));
        const InputEvent ok = key(InputKeyOk);
        // Ok moves the focused state off the row and the cursor and puts the edited state on the
        // editor and the cursor; a second Ok reverses both.
        gui_input_dispatch(gui, &ok);
        EXPECT_EQ(list->edited, item->editor);
        EXPECT_TRUE(has(&item->editor->base, LV_STATE_EDITED));
        EXPECT_TRUE(has(item->cursor, LV_STATE_EDITED));
        EXPECT_FALSE(has(&item->base, LV_STATE_FOCUSED));
        EXPECT_FALSE(has(item->cursor, LV_STATE_FOCUSED));
        gui_input_dispatch(gui, &ok);
        EXPECT_EQ(list->edited, nullptr);
        EXPECT_FALSE(has(&item->editor->base, LV_STATE_EDITED));
        EXPECT_FALSE(has(item->cursor, LV_STATE_EDITED));
        EXPECT_TRUE(has(&item->base, LV_STATE_FOCUSED));
        EXPECT_TRUE(has(item->cursor, LV_STATE_FOCUSED));
    });
}

bool count_back(const InputEvent* event, void* context) {
    // Counts the Back presses that reach the layer's callback and always answers false.
    if(event->key == InputKeyBack) ++*static_cast<int*>(context);
    return false;
}

TEST_F(WidgetTest, BackWhileBrowsingReachesTheLayerAndWhileEditingDoesNot) {
    int backs = 0;
    gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdMain), count_back, &backs);
    Recorder recorder;
    locked([&] {
        VarItemList* list = var_item_list_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        var_item_list_add_switch(list, "Sound", on_change, &recorder);
        const InputEvent back = key(InputKeyBack);
        const InputEvent ok = key(InputKeyOk);
        const InputEvent left = key(InputKeyLeft);
        // While browsing, the list leaves Back unhandled, so the layer's callback sees it.
        EXPECT_FALSE(gui_input_dispatch(gui, &back));
        EXPECT_EQ(backs, 1);
        EXPECT_TRUE(gui_input_dispatch(gui, &ok));
        // Editing a switch that is off, Left is at the minimum and is left unhandled.
        EXPECT_FALSE(gui_input_dispatch(gui, &left));
        // While editing, Back is taken by the list and ends editing, calling back once with 0; the
        // layer never sees it.
        EXPECT_TRUE(gui_input_dispatch(gui, &back));
        EXPECT_EQ(backs, 1);
        EXPECT_EQ(recorder.values, (std::vector<int32_t>{0}));
    });
    // Removed so that the layer keeps no reference to the local counter.
    gui_layer_remove_input_callback(gui_get_layer(gui, GuiLayerIdMain), count_back);
}

TEST_F(WidgetTest, SettingValuesNeverCallsBackAndArrowsFollowTheDisplay) {
    Recorder recorder;
    locked([&] {
        struct Expect {
            GuiDisplayId display;
            const char* left;
            const char* right;
        };
        for(const Expect& e :
            {Expect{GuiDisplayIdFront, "◃", "▹"}, Expect{GuiDisplayIdBack, "<", ">"}}) {
            VarItemList* list = var_item_list_alloc(root(GuiLayerIdMain, e.display));
            VarItem* item = var_item_list_add_selector_key_value(list, "Volume", nullptr, kVolumes,
                                                                 3, on_change, &recorder);
            // Setting by key or by index never calls back, whatever the value.
            var_item_set_value_key_value(item, kVolumes, 90);
            EXPECT_EQ(var_item_get_value(item), 2);
            var_item_set_value(item, 2);
            var_item_set_value(item, 0);
            // The front display gets triangle arrows and the back display gets ASCII arrows, while
            // the cursor is the same on both.
            EXPECT_STREQ(lv_label_get_text(item->editor->arrow_left), e.left);
            EXPECT_STREQ(lv_label_get_text(item->editor->arrow_right), e.right);
            EXPECT_STREQ(lv_label_get_text(item->cursor), "▹");
            EXPECT_STREQ(lv_label_get_text(item->label), "Volume");
        }
        // A step of -1 allows any value; whole multiples of the step itself.
        VarItemList* list = var_item_list_alloc(root(GuiLayerIdMain, GuiDisplayIdFront));
        VarItem* any = var_item_list_add_spinbox(list, "Any", nullptr, 0, 7, -1, nullptr, nullptr);
        var_item_set_value(any, 7);
        EXPECT_EQ(var_item_get_value(any), 7);
        VarItem* odd = var_item_list_add_spinbox(list, "Odd", nullptr, 1, 7, 3, nullptr, nullptr);
        // 6 is accepted although the range starts at 1 with step 3, because it is a whole multiple
        // of 3.
        var_item_set_value(odd, 6);
        EXPECT_STREQ(text_of(odd), "6");
        VarItem* fixed =
            var_item_list_add_spinbox(list, "Fixed", nullptr, 0, 0, 0, nullptr, nullptr);
        var_item_set_value(fixed, 0);
    });
    EXPECT_TRUE(recorder.values.empty());
}

TEST_F(WidgetTest, VarItemListPictures) {
    const char* themes[] = {"Dark", "Light", "Auto"};
    locked([&] {
        // The same five items on every display.
        for(int d = 0; d < GuiDisplayIdMax; d++) {
            VarItemList* list =
                var_item_list_alloc(root(GuiLayerIdMain, static_cast<GuiDisplayId>(d)));
            VarItem* focus = var_item_list_add_timebox(list, "Focus", 5, 120, 5, nullptr, nullptr);
            var_item_set_value(focus, 25);
            var_item_list_add_spinbox(list, "Volume", "dB", -6, 6, 3, nullptr, nullptr);
            var_item_list_add_selector(list, "Theme", nullptr, themes, 3, nullptr, nullptr);
            VarItem* rounds =
                var_item_list_add_spinbox(list, "Rounds", nullptr, 1, 10, 1, nullptr, nullptr);
            var_item_set_value(rounds, 10);
            var_item_set_flags(rounds, VAR_ITEM_FLAG_MAX_INFINITE);
            var_item_list_add_switch(list, "Sound", nullptr, nullptr);
        }
    });
    expect_goldens("var_item_list");
    locked([&] {
        // Dispatched after the first pictures are taken, so the second set shows the list after
        // Up, Ok and two further Ups.
        for(InputKey k : {InputKeyUp, InputKeyOk, InputKeyUp, InputKeyUp}) {
            const InputEvent event = key(k);
            gui_input_dispatch(gui, &event);
        }
    });
    expect_goldens("var_item_list_editing");
}

}  // namespace
