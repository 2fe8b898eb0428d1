// Object events as LVGL 9.2 sends them: which codes bubble, what a parent
// hears of its children, STYLE_CHANGED down the tree, and the order of
// events when an object is created.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lvgl_env.h"
#include "lvgl_fonts.h"

namespace lvtest {
namespace {

// "name:CODE" for every event heard by the objects a test watches.
std::vector<std::string>& heard() {
    // Static, so entries outlive a test; SetUp clears it once the objects are watched.
    static std::vector<std::string> log;
    return log;
}

// Codes outside this list all read "OTHER".
const char* code_name(lv_event_code_t code) {
    switch(code) {
    case LV_EVENT_VALUE_CHANGED:
        return "VALUE_CHANGED";
    case LV_EVENT_CHILD_CHANGED:
        return "CHILD_CHANGED";
    case LV_EVENT_CHILD_CREATED:
        return "CHILD_CREATED";
    case LV_EVENT_CHILD_DELETED:
        return "CHILD_DELETED";
    case LV_EVENT_SIZE_CHANGED:
        return "SIZE_CHANGED";
    case LV_EVENT_STYLE_CHANGED:
        return "STYLE_CHANGED";
    case LV_EVENT_GET_SELF_SIZE:
        return "GET_SELF_SIZE";
    case LV_EVENT_SCROLL:
        return "SCROLL";
    case LV_EVENT_LAYOUT_CHANGED:
        return "LAYOUT_CHANGED";
    default:
        return "OTHER";
    }
}

void record(lv_event_t* e) {
    lv_event_code_t code = lv_event_get_code(e);
    // DELETE is skipped, so objects deleted in tear-down add nothing to the log.
    if(code == LV_EVENT_DELETE) return;
    // The user data is the name passed to watch, a string literal that lives as long as the
    // program.
    heard().push_back(std::string(static_cast<const char*>(lv_event_get_user_data(e))) + ":" +
                      code_name(code));
}

void watch(lv_obj_t* obj, const char* name) {
    // LV_EVENT_ALL delivers every code; record alone decides what is logged.
    lv_obj_add_event_cb(obj, record, LV_EVENT_ALL, const_cast<char*>(name));
}

// screen > grand > parent > child, plain objects with fixed sizes, all
// watched; only the child has LV_OBJ_FLAG_EVENT_BUBBLE.
class Events : public LvglTest {
protected:
    void SetUp() override {
        LvglTest::SetUp();
        display = std::make_unique<Display>(64, 48, LV_COLOR_FORMAT_L8);
        grand = plain_obj(lv_screen_active(), 60, 44);
        parent = plain_obj(grand, 50, 40);
        child = plain_obj(parent, 20, 10);
        lv_obj_add_flag(child, LV_OBJ_FLAG_EVENT_BUBBLE);
        // Laid out before anything is watched, so the first sizes and positions leave no entries.
        lv_obj_update_layout(child);
        watch(lv_screen_active(), "screen");
        watch(grand, "grand");
        watch(parent, "parent");
        watch(child, "child");
        // Drops anything heard while the callbacks were being added.
        heard().clear();
    }
    void TearDown() override {
        display.reset();
        LvglTest::TearDown();
    }

    std::unique_ptr<Display> display;
    lv_obj_t* grand = nullptr;
    lv_obj_t* parent = nullptr;
    lv_obj_t* child = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(Events, OnlyEventsAboutOthersBubbleAndChildCreatedOrDeletedAlwaysReachTheScreen) {
    struct Case {
        lv_event_code_t code;
        Log expected;
    };
    const Case cases[] = {
        // With the child's bubble flag: to the parent, which has none.
        {LV_EVENT_VALUE_CHANGED, {"child:VALUE_CHANGED", "parent:VALUE_CHANGED"}},
        {LV_EVENT_SCROLL, {"child:SCROLL", "parent:SCROLL"}},
        {LV_EVENT_LAYOUT_CHANGED, {"child:LAYOUT_CHANGED", "parent:LAYOUT_CHANGED"}},
        // Events about the object itself never bubble.
        {LV_EVENT_SIZE_CHANGED, {"child:SIZE_CHANGED"}},
        {LV_EVENT_STYLE_CHANGED, {"child:STYLE_CHANGED"}},
        {LV_EVENT_CHILD_CHANGED, {"child:CHILD_CHANGED"}},
        {LV_EVENT_GET_SELF_SIZE, {"child:GET_SELF_SIZE"}},
        // Always up to the screen, whatever the flags.
        {LV_EVENT_CHILD_CREATED,
         {"child:CHILD_CREATED", "parent:CHILD_CREATED", "grand:CHILD_CREATED",
          "screen:CHILD_CREATED"}},
        {LV_EVENT_CHILD_DELETED,
         {"child:CHILD_DELETED", "parent:CHILD_DELETED", "grand:CHILD_DELETED",
          "screen:CHILD_DELETED"}},
    };
    for(const Case& c : cases) {
        heard().clear();
        lv_area_t area = child->coords;  // SIZE_CHANGED's old coordinates
        lv_point_t self{0, 0};
        // Each code gets the parameter its handlers read: a point for GET_SELF_SIZE, the old area
        // for SIZE_CHANGED, none otherwise.
        void* param = c.code == LV_EVENT_GET_SELF_SIZE  ? static_cast<void*>(&self)
                      : c.code == LV_EVENT_SIZE_CHANGED ? static_cast<void*>(&area)
                                                        : nullptr;
        // Sent straight to the child, so the log shows only how the event travels, not what raises
        // it in use.
        lv_obj_send_event(child, c.code, param);
        EXPECT_EQ(heard(), c.expected) << code_name(c.code);
    }
}

TEST_F(Events, LvEventStopBubblingStopsEvenChildCreated) {
    // Added after watch, so record on the parent logs CHILD_CREATED before this callback stops it
    // going further.
    lv_obj_add_event_cb(
        parent, [](lv_event_t* e) { lv_event_stop_bubbling(e); }, LV_EVENT_CHILD_CREATED, nullptr);
    lv_obj_create(parent);
    // CHILD_CHANGED reaches the parent first, then CHILD_CREATED, and neither grand nor the screen
    // hears it.
    EXPECT_EQ(heard(), (Log{"parent:CHILD_CHANGED", "parent:CHILD_CREATED"}));
}

// A class of its own, to see what happens before the object can be watched.
const lv_obj_class_t noted_class = {
    &lv_obj_class,
    [](const lv_obj_class_t*, lv_obj_t*) { heard().push_back("constructor"); },
    nullptr,
    [](const lv_obj_class_t*, lv_event_t* e) {
        // The event goes to lv_obj_class first; any result but OK ends here.
        if(lv_obj_event_base(&noted_class, e) != LV_RESULT_OK) return;
        // Logged from the class itself because, while the object is being made, watch cannot yet
        // have added a callback to it.
        if(lv_event_get_code(e) == LV_EVENT_STYLE_CHANGED) heard().push_back("new:STYLE_CHANGED");
    },
    nullptr,
    "noted",
    0,
    0,
    LV_OBJ_CLASS_EDITABLE_FALSE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
    sizeof(lv_obj_t),
    0,
};

TEST_F(Events, ANewObjectGetsItsThemeThenItsConstructorThenOneStyleRefreshBeforeItsParentHears) {
    lv_theme_t theme{};
    // Static because the theme's lambda has no captures and the style stays on obj until obj is
    // deleted.
    static lv_style_t style;
    lv_style_init(&style);
    lv_style_set_bg_opa(&style, LV_OPA_COVER);
    theme.apply_cb = [](lv_theme_t*, lv_obj_t* obj) {
        heard().push_back("theme");
        lv_obj_add_style(obj, &style, 0);  // refreshes nothing yet
    };
    lv_display_set_theme(display->disp, &theme);
    heard().clear();
    lv_obj_t* obj = lv_obj_class_create_obj(&noted_class, parent);
    lv_obj_class_init_obj(obj);
    // Checked only after init: theme, then constructor, then one style refresh, and only then does
    // the parent learn of its new child.
    EXPECT_EQ(heard(),
              (Log{"theme", "constructor", "new:STYLE_CHANGED", "parent:CHILD_CHANGED",
                   "parent:CHILD_CREATED", "grand:CHILD_CREATED", "screen:CHILD_CREATED"}));
    heard().clear();
    // obj itself is unwatched and its class logs only STYLE_CHANGED, so only the ancestors appear.
    lv_obj_delete(obj);
    EXPECT_EQ(heard(), (Log{"parent:CHILD_CHANGED", "parent:CHILD_DELETED", "grand:CHILD_DELETED",
                            "screen:CHILD_DELETED"}));
    // The theme is a local, so the display must drop it before the test returns.
    lv_display_set_theme(display->disp, nullptr);
    lv_style_reset(&style);
}

TEST_F(Events, AParentHearsChildChangedWhenAChildIsResizedMovedAddedOrReordered) {
    lv_obj_t* other = plain_obj(grand, 4, 4);
    lv_obj_t* sibling = plain_obj(parent, 4, 4);
    // Settles the layout after the two new objects, so their own events don't land in the first
    // case.
    lv_obj_update_layout(child);
    struct Case {
        const char* what;
        std::function<void()> act;
        Log expected;
    };
    const Case cases[] = {
        {"resized", [&] { lv_obj_set_width(child, 30); }, {"parent:CHILD_CHANGED"}},
        {"moved", [&] { lv_obj_set_pos(child, 5, 6); }, {"parent:CHILD_CHANGED"}},
        {"restyled", [&] { lv_obj_set_style_bg_color(child, lv_color_white(), 0); }, {}},
        // LVGL tells nobody when a child is hidden or shown; the layout
        // simply runs again.
        {"hidden", [&] { lv_obj_add_flag(child, LV_OBJ_FLAG_HIDDEN); }, {}},
        {"shown", [&] { lv_obj_remove_flag(child, LV_OBJ_FLAG_HIDDEN); }, {}},
        {"reordered", [&] { lv_obj_move_to_index(sibling, 0); }, {"parent:CHILD_CHANGED"}},
        {"moved to another parent",
         [&] { lv_obj_set_parent(other, parent); },
         {"grand:CHILD_CHANGED", "grand:CHILD_DELETED", "screen:CHILD_DELETED",
          "parent:CHILD_CHANGED", "parent:CHILD_CREATED", "grand:CHILD_CREATED",
          "screen:CHILD_CREATED"}},
    };
    for(const Case& c : cases) {
        heard().clear();
        c.act();
        // Run after each change, so events the layout sends late still fall in this case's log.
        lv_obj_update_layout(child);
        Log at_parents;
        for(const std::string& h : heard()) {
            // A prefix test: rfind from position 0 matches only at the start, dropping the child's
            // own events.
            if(h.rfind("child:", 0) != 0) at_parents.push_back(h);
        }
        EXPECT_EQ(at_parents, c.expected) << c.what;
    }
}

TEST_F(Events, AFlexItemGrownByItsContainerIsReportedToIt) {
    lv_obj_set_flex_flow(parent, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_grow(child, 1);
    heard().clear();
    lv_obj_update_layout(child);
    // Growth 1 as the only item takes the whole 50 px width of the parent.
    EXPECT_EQ(lv_obj_get_width(child), 50);
    // One report each: the layout tells the parent once and the child once.
    EXPECT_EQ(std::count(heard().begin(), heard().end(), "parent:CHILD_CHANGED"), 1);
    EXPECT_EQ(std::count(heard().begin(), heard().end(), "child:SIZE_CHANGED"), 1);
}

TEST_F(Events, StyleChangedReachesDescendantsOnlyForPropertiesTheyInheritThatChangeSizes) {
    lv_obj_t* grandchild = plain_obj(child, 4, 4);
    watch(grandchild, "grandchild");
    // Static so the styles stay valid while parent uses them, until the parent is deleted.
    static lv_style_t focused;
    lv_style_init(&focused);
    lv_style_set_text_color(&focused, lv_color_white());
    // The text colour applies only in the FOCUSED state, which matters in the last case.
    lv_obj_add_style(parent, &focused, LV_STATE_FOCUSED);
    static lv_style_t shared;
    lv_style_init(&shared);
    // An empty style on the parent, later reported as changed as if edited.
    lv_obj_add_style(parent, &shared, 0);
    struct Case {
        const char* what;
        std::function<void()> act;
        Log expected;
    };
    // The parent and each descendant, top down.
    const Log everyone{"parent:STYLE_CHANGED", "child:STYLE_CHANGED", "grandchild:STYLE_CHANGED"};
    const Case cases[] = {
        {"text font", [&] { lv_obj_set_style_text_font(parent, &lv_font_tiny_6, 0); }, everyone},
        {"letter space", [&] { lv_obj_set_style_text_letter_space(parent, 2, 0); }, everyone},
        // Inherited, but sizes stay: a redraw of the parent is enough.
        {"text colour", [&] { lv_obj_set_style_text_color(parent, lv_color_white(), 0); }, {}},
        {"background colour", [&] { lv_obj_set_style_bg_color(parent, lv_color_white(), 0); }, {}},
        // Not inherited: only the object itself.
        {"padding", [&] { lv_obj_set_style_pad_top(parent, 3, 0); }, {"parent:STYLE_CHANGED"}},
        {"scroll bar padding", [&] { lv_obj_set_style_pad_top(parent, 3, LV_PART_SCROLLBAR); }, {}},
        // Any property.
        {"style added", [&] { lv_obj_add_style(parent, &focused, LV_PART_MAIN); }, everyone},
        {"shared style reported", [&] { lv_obj_report_style_change(&shared); }, everyone},
        {"state without a style", [&] { lv_obj_add_state(parent, LV_STATE_CHECKED); }, {}},
        {"state with a style", [&] { lv_obj_add_state(parent, LV_STATE_FOCUSED); }, everyone},
    };
    // The cases run in order on the same objects, so each starts from what the earlier ones left.
    for(const Case& c : cases) {
        heard().clear();
        c.act();
        Log styles;
        for(const std::string& h : heard()) {
            // Only STYLE_CHANGED is compared; other events the changes raise are ignored.
            if(h.find(":STYLE_CHANGED") != std::string::npos) styles.push_back(h);
        }
        EXPECT_EQ(styles, c.expected) << c.what;
    }
    // Deleting the parent takes child and grandchild with it, so no object still holds the styles
    // when they are reset.
    lv_obj_delete(parent);
    lv_style_reset(&focused);
    lv_style_reset(&shared);
}

}  // namespace
}  // namespace lvtest
