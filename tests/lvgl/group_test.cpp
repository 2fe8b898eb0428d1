// Focus groups as LVGL 9.2 keeps them: where the focus goes when the focused
// object leaves, what deleting or emptying a group does, and editing.

#include <functional>
#include <string>
#include <vector>

#include "lvgl_env.h"

namespace lvtest {
namespace {

std::vector<std::string>& heard() {
    static std::vector<std::string> log;
    return log;
}

void record(lv_event_t* e) {
    const char* what = lv_event_get_code(e) == LV_EVENT_FOCUSED ? " in" : " out";
    heard().push_back(static_cast<const char*>(lv_event_get_user_data(e)) + std::string(what));
}

using Log = std::vector<std::string>;

// Four objects a, b, c, d in a group without wrap; b has the focus.
class Groups : public LvglTest {
public:
    void SetUp() override {
        LvglTest::SetUp();
        display = std::make_unique<Display>(32, 16, LV_COLOR_FORMAT_L8);
        group = lv_group_create();
        lv_group_set_wrap(group, false);
        static const char* const names[] = {"a", "b", "c", "d"};
        for(int i = 0; i < 4; i++) {
            objs[i] = lv_obj_create(lv_screen_active());
            lv_obj_add_event_cb(objs[i], record, LV_EVENT_FOCUSED, const_cast<char*>(names[i]));
            lv_obj_add_event_cb(objs[i], record, LV_EVENT_DEFOCUSED, const_cast<char*>(names[i]));
            lv_group_add_obj(group, objs[i]);
        }
        lv_group_focus_obj(objs[1]);
        heard().clear();
    }
    void TearDown() override {
        if(group) lv_group_delete(group);
        display.reset();
        LvglTest::TearDown();
    }
    bool focused(int i) const { return lv_obj_has_state(objs[i], LV_STATE_FOCUSED); }

    std::unique_ptr<Display> display;
    lv_group_t* group = nullptr;
    lv_obj_t* objs[4] = {};
};

TEST_F(Groups, TheFocusedObjectLeavingHandsTheFocusToThePreviousOne) {
    struct Case {
        const char* what;
        std::function<void(Groups&)> act;
        int now_focused;  // -1: none
        Log expected;
    };
    const Case cases[] = {
        {"b removed", [](Groups& t) { lv_group_remove_obj(t.objs[1]); }, 0, {"b out", "a in"}},
        // The previous of the first is the last, even without wrap.
        {"a removed after focusing it",
         [](Groups& t) {
             lv_group_focus_obj(t.objs[0]);
             heard().clear();
             lv_group_remove_obj(t.objs[0]);
         },
         3,
         {"a out", "d in"}},
        // Hidden and disabled objects are passed over.
        {"b removed with a hidden",
         [](Groups& t) {
             lv_obj_add_flag(t.objs[0], LV_OBJ_FLAG_HIDDEN);
             lv_group_remove_obj(t.objs[1]);
         },
         3,
         {"b out", "d in"}},
        // A deleted object has lost its callbacks: only the new one is heard.
        {"b deleted", [](Groups& t) { lv_obj_delete(t.objs[1]); }, 0, {"a in"}},
        {"b's parent deleted",
         [](Groups& t) {
             lv_obj_t* box = lv_obj_create(lv_screen_active());
             lv_obj_set_parent(t.objs[1], box);
             lv_obj_delete(box);
         },
         0,
         {"a in"}},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        lv_obj_t* was = objs[1];
        c.act(*this);
        lv_obj_t* expected = c.now_focused < 0 ? nullptr : objs[c.now_focused];
        EXPECT_EQ(lv_group_get_focused(group), expected);
        if(expected) {
            EXPECT_TRUE(lv_obj_has_state(expected, LV_STATE_FOCUSED));
        }
        if(lv_obj_is_valid(was)) {
            EXPECT_FALSE(lv_obj_has_state(was, LV_STATE_FOCUSED));
        }
        EXPECT_EQ(heard(), c.expected);
    }
}

TEST_F(Groups, TheLastObjectLeavingIsDefocusedAndLeavesNoFocus) {
    for(int i : {0, 2, 3})
        lv_group_remove_obj(objs[i]);
    heard().clear();
    lv_group_remove_obj(objs[1]);
    EXPECT_EQ(lv_group_get_focused(group), nullptr);
    EXPECT_FALSE(focused(1));
    EXPECT_EQ(heard(), Log{"b out"});
    lv_group_add_obj(group, objs[2]);  // the first object of an empty group
    EXPECT_EQ(lv_group_get_focused(group), objs[2]);
}

TEST_F(Groups, DeletingOrEmptyingAGroupDefocusesItsFocusedObject) {
    struct Case {
        const char* what;
        std::function<void(Groups&)> act;
    };
    const Case cases[] = {
        {"deleted",
         [](Groups& t) {
             lv_group_delete(t.group);
             t.group = nullptr;
         }},
        {"emptied", [](Groups& t) { lv_group_remove_all_objs(t.group); }},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.act(*this);
        EXPECT_FALSE(focused(1));
        EXPECT_EQ(heard(), Log{"b out"});
        EXPECT_EQ(lv_obj_get_group(objs[1]), nullptr);
        if(group) {
            EXPECT_EQ(lv_group_get_focused(group), nullptr);
        }
    }
}

TEST_F(Groups, EditingMarksTheFocusedObjectAndFocusingAnotherEndsIt) {
    lv_group_set_editing(group, true);
    EXPECT_TRUE(lv_obj_has_state(objs[1], LV_STATE_EDITED));
    EXPECT_EQ(heard(), Log{"b in"});  // FOCUSED again, as LVGL sends it
    lv_group_focus_obj(objs[2]);
    EXPECT_FALSE(lv_group_get_editing(group));
    EXPECT_FALSE(lv_obj_has_state(objs[1], LV_STATE_EDITED));
    EXPECT_FALSE(lv_obj_has_state(objs[2], LV_STATE_EDITED));
    // Editing ends on b first, which hears FOCUSED once more.
    EXPECT_EQ(heard(), (Log{"b in", "b in", "b out", "c in"}));
}

}  // namespace
}  // namespace lvtest
