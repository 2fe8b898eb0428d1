// The menu and the submenu: walking them with the encoder on both displays,
// the callbacks of the focused item, what the items show, and their pictures.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/gui/modules/load_error_image.h"
#include "services/gui/modules/menu.h"
#include "services/gui/modules/submenu.h"
#include "services/gui/modules/var_item_list.h"
#include "widget_goldens.h"

namespace {

using test::WidgetTest;

// Builds an event of the given key and type with both trailing fields set to 0.
InputEvent key(InputKey k, InputType type = InputTypeShort) {
    return InputEvent{k, type, 0, 0};
}

// The indexes a list's callbacks were called with.
struct Recorder {
    std::vector<uint32_t> calls;
};

void record(uint32_t index, void* context) {
    static_cast<Recorder*>(context)->calls.push_back(index);
}

// One list kind: builds four items with indexes 10 to 13 (13 without a
// callback) and returns the list's group and its items.
struct ListKind {
    const char* name;
    // Returns the list's focus group. The group's focused object is an item, and its parent is the
    // list itself; the test relies on this to hide an item and to delete the list.
    std::function<lv_group_t*(Widget* parent, Recorder* recorder, const std::string& icon)> build;
};

const ListKind kKinds[] = {
    {"menu",
     [](Widget* parent, Recorder* recorder, const std::string& icon) {
         // Item 1 gets the sublabel "On" and the rest none. Every item gets the given icon, and
         // item 3 has no callback.
         Menu* menu = menu_alloc(parent);
         const char* names[] = {"Timer", "Sound", "Hidden", "About"};
         for(uint32_t i = 0; i < 4; i++)
             menu_add_item(menu, names[i], i == 1 ? "On" : nullptr, icon.c_str(), 10 + i,
                           i == 3 ? nullptr : record, recorder);
         return menu->group;
     }},
    {"submenu",
     [](Widget* parent, Recorder* recorder, const std::string&) {
         // The submenu builder ignores the icon, since submenu_add_item takes none.
         Submenu* submenu = submenu_alloc(parent);
         const char* names[] = {"One", "Two", "Hidden", "Four"};
         for(uint32_t i = 0; i < 4; i++)
             submenu_add_item(submenu, names[i], 10 + i, i == 3 ? nullptr : record, recorder);
         return submenu->group;
     }},
};

uint32_t focused_position(lv_group_t* group) {
    lv_obj_t* focused = lv_group_get_focused(group);
    // Returns the focused item's index among its siblings, or 99 when nothing is focused. A list
    // of four items never has that index.
    return focused ? static_cast<uint32_t>(lv_obj_get_index(focused)) : 99;
}

// A list is built on each display. A single dispatch must move both lists in step, and Ok and
// Start must call the focused item's callback with its index.
TEST_F(WidgetTest, ListsOnBothDisplaysWalkInStepWithoutWrapAndCallTheFocusedItem) {
    const std::string icon = put_icon("icon.png", 0, 200, 255);
    for(const ListKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Recorder recorders[GuiDisplayIdMax];
        lv_group_t* groups[GuiDisplayIdMax] = {};
        locked([&] {
            for(int d = 0; d < GuiDisplayIdMax; d++) {
                Widget* parent = root(GuiLayerIdMain, static_cast<GuiDisplayId>(d));
                groups[d] = kind.build(parent, &recorders[d], icon);
                // The third item is hidden on both displays: focus skips it.
                lv_obj_add_flag(
                    lv_obj_get_child(lv_obj_get_parent(lv_group_get_focused(groups[d])), 2),
                    LV_OBJ_FLAG_HIDDEN);
            }
        });
        // Key, consumed, the focused item's position afterwards.
        struct Step {
            InputEvent event;
            bool consumed;
            uint32_t focused;
        };
        // Up moves to the next item and Down to the previous one. Back, a long Up and a repeated
        // Ok are not taken by the lists.
        const Step steps[] = {
            {key(InputKeyDown), true, 0},   // no wrap at the top
            {key(InputKeyUp), true, 1},     // next item
            {key(InputKeyOk), true, 1},     // calls 11
            {key(InputKeyUp), true, 3},     // skips the hidden one
            {key(InputKeyUp), true, 3},     // no wrap at the bottom
            {key(InputKeyStart), true, 3},  // no callback: consumed all the same
            {key(InputKeyDown), true, 1},   // back over the hidden one
            {key(InputKeyStart), true, 1},  // calls 11
            {key(InputKeyBack), false, 1},  // left to the layer's callbacks
            {key(InputKeyUp, InputTypeLong), false, 1},
            {key(InputKeyOk, InputTypeRepeat), false, 1},
        };
        for(size_t i = 0; i < std::size(steps); i++) {
            SCOPED_TRACE(i);
            bool consumed = false;
            locked([&] { consumed = gui_input_dispatch(gui, &steps[i].event); });
            EXPECT_EQ(consumed, steps[i].consumed);
            locked([&] {
                for(lv_group_t* group : groups)
                    EXPECT_EQ(focused_position(group), steps[i].focused);
            });
        }
        for(const Recorder& recorder : recorders)
            EXPECT_EQ(recorder.calls, (std::vector<uint32_t>{11, 11}));
        locked([&] {
            // Deletes each list so that the next kind starts on empty roots.
            for(lv_group_t* group : groups)
                lv_obj_delete(lv_obj_get_parent(lv_group_get_focused(group)));
        });
    }
}

// Focus is put on an item's base, icon, sublabel and arrow. Its main label never takes the focused
// state.
TEST_F(WidgetTest, FocusMarksTheItemWithItsIconSublabelAndArrowOnly) {
    locked([&] {
        Widget* parent = root(GuiLayerIdMain, GuiDisplayIdFront);
        Menu* menu = menu_alloc(parent);
        menu_add_item(menu, "A", "x", "/ext/none.png", 0, nullptr, nullptr);
        menu_add_item(menu, "B", "y", "/ext/none.png", 1, nullptr, nullptr);
        // Each child of the menu's base is read as a MenuItem, and the same holds for SubmenuItem
        // below.
        auto* first = reinterpret_cast<MenuItem*>(lv_obj_get_child(&menu->base.obj, 0));
        auto* second = reinterpret_cast<MenuItem*>(lv_obj_get_child(&menu->base.obj, 1));
        auto row_focused = [](MenuItem* item) {
            return lv_obj_has_state(&item->base, LV_STATE_FOCUSED) &&
                   lv_obj_has_state(item->icon, LV_STATE_FOCUSED) &&
                   lv_obj_has_state(item->sub_label, LV_STATE_FOCUSED) &&
                   lv_obj_has_state(item->arrow, LV_STATE_FOCUSED);
        };
        auto row_plain = [](MenuItem* item) {
            return !lv_obj_has_state(&item->base, LV_STATE_FOCUSED) &&
                   !lv_obj_has_state(item->icon, LV_STATE_FOCUSED) &&
                   !lv_obj_has_state(item->sub_label, LV_STATE_FOCUSED) &&
                   !lv_obj_has_state(item->arrow, LV_STATE_FOCUSED) &&
                   !lv_obj_has_state(item->label, LV_STATE_FOCUSED);
        };
        EXPECT_TRUE(row_focused(first));
        EXPECT_TRUE(row_plain(second));
        const InputEvent up = key(InputKeyUp);
        // One Up moves focus from the first row to the second and clears all of the first row's
        // marks.
        gui_input_dispatch(gui, &up);
        EXPECT_TRUE(row_plain(first));
        EXPECT_TRUE(row_focused(second));

        Submenu* submenu = submenu_alloc(parent);
        submenu_add_item(submenu, "A", 0, nullptr, nullptr);
        submenu_add_item(submenu, "B", 1, nullptr, nullptr);
        auto* sub_first = reinterpret_cast<SubmenuItem*>(lv_obj_get_child(&submenu->base.obj, 0));
        auto* sub_second = reinterpret_cast<SubmenuItem*>(lv_obj_get_child(&submenu->base.obj, 1));
        EXPECT_TRUE(lv_obj_has_state(sub_first->cursor, LV_STATE_FOCUSED));
        EXPECT_FALSE(lv_obj_has_state(sub_second->cursor, LV_STATE_FOCUSED));
        // In a submenu only the focused item's cursor is marked, and long names wrap.
        EXPECT_STREQ(lv_label_get_text(sub_first->cursor), "▹");
        EXPECT_EQ(lv_label_get_long_mode(sub_first->label), LV_LABEL_LONG_WRAP);
    });
}

TEST_F(WidgetTest, MenuItemsShowSublabelArrowAndIconAsGiven) {
    const std::string icon = put_icon("icon.png", 255, 0, 0);
    locked([&] {
        Menu* menu = menu_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        struct Case {
            const char* sub_label;
            const char* icon;
            const char* shown_sub_label;
            const char* shown_arrow;
            bool placeholder;
        };
        // A non-empty or empty sublabel both get the ">" arrow. A null sublabel shows neither
        // sublabel nor arrow. A missing icon file falls back to the placeholder.
        const Case cases[] = {
            {"On", icon.c_str(), "On", ">", false},
            {"", icon.c_str(), "", ">", false},
            {nullptr, "/ext/missing.png", "", "", true},
        };
        for(size_t i = 0; i < std::size(cases); i++) {
            SCOPED_TRACE(i);
            menu_add_item(menu, "Item", cases[i].sub_label, cases[i].icon, 0, nullptr, nullptr);
            auto* item = reinterpret_cast<MenuItem*>(
                lv_obj_get_child(&menu->base.obj, static_cast<int32_t>(i)));
            EXPECT_STREQ(lv_label_get_text(item->label), "Item");
            EXPECT_STREQ(lv_label_get_text(item->sub_label), cases[i].shown_sub_label);
            EXPECT_STREQ(lv_label_get_text(item->arrow), cases[i].shown_arrow);
            EXPECT_EQ(lv_label_get_long_mode(item->sub_label), LV_LABEL_LONG_CLIP);
            EXPECT_EQ(lv_image_get_src(item->icon) == &I_load_error_9x9, cases[i].placeholder);
            // The icon source is set in every case, so an icon is never left without a picture.
            EXPECT_NE(lv_image_get_src(item->icon), nullptr);
        }
        menu_free(menu);
    });
}

// With no items, Ok, Start, Up and Down are still consumed. Here widget_input is called on each
// list directly, not through dispatch.
TEST_F(WidgetTest, EmptyListsConsumeOkAndDoNothing) {
    locked([&] {
        Widget* parent = root(GuiLayerIdMain, GuiDisplayIdFront);
        // The var_item_list is reached through its getter, while menu and submenu expose `base`
        // directly.
        Widget* lists[] = {&menu_alloc(parent)->base, &submenu_alloc(parent)->base,
                           var_item_list_get_base(var_item_list_alloc(parent))};
        for(Widget* list : lists) {
            for(InputKey k : {InputKeyOk, InputKeyStart, InputKeyUp, InputKeyDown}) {
                const InputEvent event = key(k);
                EXPECT_TRUE(widget_input(list, &event)) << k;
            }
        }
    });
}

TEST_F(WidgetTest, MenuPictures) {
    const std::string timer = put_icon("timer.png", 255, 80, 0);
    const std::string sound = put_icon("sound.png", 0, 160, 255);
    Menu* menus[GuiDisplayIdMax] = {};
    locked([&] {
        for(int d = 0; d < GuiDisplayIdMax; d++) {
            Menu* menu = menu_alloc(root(GuiLayerIdMain, static_cast<GuiDisplayId>(d)));
            // Every sublabel and icon case appears: text, empty, null with a missing icon, and
            // more text.
            menu_add_item(menu, "Timer", "25 minutes", timer.c_str(), 0, nullptr, nullptr);
            menu_add_item(menu, "Sound", "", sound.c_str(), 1, nullptr, nullptr);
            menu_add_item(menu, "Clock", nullptr, "/ext/missing.png", 2, nullptr, nullptr);
            menu_add_item(menu, "Settings", "All", timer.c_str(), 3, nullptr, nullptr);
            menu_add_item(menu, "About", nullptr, sound.c_str(), 4, nullptr, nullptr);
            menus[d] = menu;
        }
    });
    expect_goldens("menu");
    const InputEvent up = key(InputKeyUp);
    // Three Ups move focus from the first of five items to the fourth, and the picture is taken
    // there.
    for(int i = 0; i < 3; i++)
        locked([&] { gui_input_dispatch(gui, &up); });
    expect_goldens("menu_scrolled");
}

TEST_F(WidgetTest, SubmenuPictures) {
    locked([&] {
        for(int d = 0; d < GuiDisplayIdMax; d++) {
            Submenu* submenu = submenu_alloc(root(GuiLayerIdMain, static_cast<GuiDisplayId>(d)));
            for(const char* name : {"Focus", "Short break", "Long break", "Rounds"})
                submenu_add_item(submenu, name, 0, nullptr, nullptr);
        }
        const InputEvent up = key(InputKeyUp);
        // One Up, so the second item is focused in the pictures.
        gui_input_dispatch(gui, &up);
    });
    expect_goldens("submenu");
}

}  // namespace
