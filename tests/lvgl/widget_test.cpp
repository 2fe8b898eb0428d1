// Objects, events, groups, scrolling and the bar and canvas widgets.

#include "lvgl_env.h"
#include "lvgl_fonts.h"
#include "scenes.h"
#include "src/lv_text.h"

namespace lvtest {
namespace {

// Each test draws on a 40x20 RGB888 display whose screen is opaque black, so any pixel nothing
// else paints reads as 0.
class Widgets : public LvglTest {
protected:
    void SetUp() override {
        LvglTest::SetUp();
        display = std::make_unique<Display>(40, 20, LV_COLOR_FORMAT_RGB888);
        lv_obj_set_style_bg_opa(lv_screen_active(), LV_OPA_COVER, 0);
        lv_obj_set_style_bg_color(lv_screen_active(), lv_color_black(), 0);
    }
    void TearDown() override {
        display.reset();
        LvglTest::TearDown();
    }
    // Refreshes, then reads one pixel at 3 bytes per pixel and 40 pixels per row, with p[2]
    // becoming the top byte. For example, (39, 5) starts at byte (5 * 40 + 39) * 3 = 717, and
    // white reads 0xFFFFFF.
    uint32_t px(int32_t x, int32_t y) {
        lv_refr_now(display->disp);
        const uint8_t* p = &display->buf[static_cast<size_t>((y * 40 + x) * 3)];
        return (uint32_t{p[2]} << 16) | (p[1] << 8) | p[0];
    }
    std::unique_ptr<Display> display;
};

// A widget class with a record of its own, counting its constructors and
// destructors, deriving from another.
struct Counting {
    // The lv_obj_t comes first, so the instance_size bytes LVGL allocates begin with the object
    // itself.
    lv_obj_t obj;
    int* counter;
};

int constructed = 0;
int destructed = 0;
std::vector<std::string> created_children;

// Positional initialisers in field order: base, constructor, destructor, event, user_data, name,
// width and height defaults of 100%, editable, group default, instance size and theme_inheritable
// 0.
const lv_obj_class_t counting_class = {
    &lv_obj_class,
    [](const lv_obj_class_t*, lv_obj_t*) { constructed++; },
    [](const lv_obj_class_t*, lv_obj_t*) { destructed++; },
    [](const lv_obj_class_t*, lv_event_t* e) {
        // The base class handling runs first; if it reports anything other than OK, the handler
        // returns without touching the object.
        if(lv_obj_event_base(&counting_class, e) != LV_RESULT_OK) return;
        // Only the event sent to this object itself counts, not copies arriving from descendants,
        // so each child is recorded once, by its own parent.
        if(lv_event_get_code(e) == LV_EVENT_CHILD_CREATED &&
           lv_event_get_target(e) == lv_event_get_current_target(e)) {
            auto* child = static_cast<lv_obj_t*>(lv_event_get_param(e));
            created_children.push_back(lv_obj_get_class(child)->name);
            // The parent widens every new child to its full width; the label check below relies on
            // this.
            lv_obj_set_width(child, LV_PCT(100));
        }
    },
    nullptr,
    "counting",
    LV_PCT(100),
    LV_PCT(100),
    LV_OBJ_CLASS_EDITABLE_FALSE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
    sizeof(Counting),
    0,
};

// The base constructor runs before this one, so each derived object adds 1 + 10 = 11. It has no
// destructor of its own, but counting_class's destructor runs for it.
const lv_obj_class_t derived_class = {
    &counting_class,
    [](const lv_obj_class_t*, lv_obj_t*) { constructed += 10; },
    nullptr,
    nullptr,
    nullptr,
    "derived",
    0,
    0,
    LV_OBJ_CLASS_EDITABLE_FALSE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
    sizeof(Counting),
    0,
};

// Written the way widget code written for LVGL 9 declares its classes.
const lv_obj_class_t designated_class = {
    .base_class = &lv_label_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "designated",
    .width_def = 0,
    .height_def = 0,
    .editable = LV_OBJ_CLASS_EDITABLE_FALSE,
    .group_def = LV_OBJ_CLASS_GROUP_DEF_FALSE,
    .instance_size = sizeof(lv_label_t),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_TRUE,
};

lv_obj_t* make(const lv_obj_class_t* c, lv_obj_t* parent) {
    // Custom classes need both calls: lv_obj_class_create_obj makes the object and
    // lv_obj_class_init_obj runs its constructors.
    lv_obj_t* o = lv_obj_class_create_obj(c, parent);
    lv_obj_class_init_obj(o);
    return o;
}

TEST_F(Widgets, ClassesConstructBaseFirstAndDeletingAParentRunsEveryDestructor) {
    constructed = destructed = 0;
    created_children.clear();
    lv_obj_t* outer = make(&counting_class, lv_screen_active());
    lv_obj_t* inner = make(&derived_class, outer);
    make(&derived_class, inner);
    lv_label_create(outer);
    // outer adds 1 and each derived object adds 11; the label is not a counting class and adds
    // nothing.
    EXPECT_EQ(constructed, 1 + 11 + 11);
    EXPECT_TRUE(lv_obj_has_class(inner, &counting_class));
    // lv_obj_has_class walks the base classes, while lv_obj_check_type accepts only the exact
    // class.
    EXPECT_FALSE(lv_obj_check_type(inner, &counting_class));
    // inner records the second derived object because it inherits counting_class's event handler.
    EXPECT_EQ(created_children, (std::vector<std::string>{"derived", "derived", "label"}));
    lv_obj_update_layout(outer);
    // The last child is the label, widened to 40 by outer's handler; inner is 40 wide from its
    // inherited 100% default width.
    EXPECT_EQ(lv_obj_get_width(lv_obj_get_child(outer, -1)), 40);  // set by the parent's handler
    EXPECT_EQ(lv_obj_get_width(inner), 40);                        // the class default, 100%
    lv_obj_delete(outer);
    // outer and both derived objects run counting_class's destructor; the label does not.
    EXPECT_EQ(destructed, 3);
    EXPECT_EQ(lv_obj_get_child_count(lv_screen_active()), 0u);
}

TEST_F(Widgets, AClassDeclaredWithDesignatedInitialisersTakesItsBaseDefaults) {
    lv_obj_t* obj = make(&designated_class, lv_screen_active());
    // Its own constructor is null, but the label constructor still runs and gives empty text;
    // width_def 0 leaves the label's content-sized width.
    EXPECT_STREQ(lv_label_get_text(obj), "");  // the base constructor ran
    EXPECT_EQ(lv_obj_get_style_width(obj, LV_PART_MAIN), LV_SIZE_CONTENT);
}

TEST_F(Widgets, EventsBubbleOnlyWhenAsked) {
    // Static because a captureless lambda cannot reach a local; it is cleared here because it
    // persists between runs.
    static std::vector<std::string> seen;
    seen.clear();
    lv_obj_t* parent = lv_obj_create(lv_screen_active());
    lv_obj_t* child = lv_obj_create(parent);
    lv_obj_add_event_cb(
        parent, [](lv_event_t*) { seen.push_back("parent"); }, LV_EVENT_VALUE_CHANGED, nullptr);
    lv_obj_add_event_cb(
        child, [](lv_event_t*) { seen.push_back("child"); }, LV_EVENT_VALUE_CHANGED, nullptr);
    // Without LV_OBJ_FLAG_EVENT_BUBBLE the event stops at the child; with it, the parent sees the
    // same event right after the child.
    lv_obj_send_event(child, LV_EVENT_VALUE_CHANGED, nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"child"});
    lv_obj_add_flag(child, LV_OBJ_FLAG_EVENT_BUBBLE);
    lv_obj_send_event(child, LV_EVENT_VALUE_CHANGED, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"child", "child", "parent"}));
}

TEST_F(Widgets, AnObjectDeletedByItsOwnEventCallbackStopsTheEvent) {
    static int later = 0;
    later = 0;
    lv_obj_t* obj = lv_obj_create(lv_screen_active());
    lv_obj_add_event_cb(
        obj, [](lv_event_t* e) { lv_obj_delete(lv_event_get_target_obj(e)); },
        LV_EVENT_VALUE_CHANGED, nullptr);
    lv_obj_add_event_cb(
        obj, [](lv_event_t*) { later++; }, LV_EVENT_VALUE_CHANGED, nullptr);
    // Deleting the target inside a callback makes the send return LV_RESULT_INVALID and skips the
    // callbacks still queued, so later stays 0.
    EXPECT_EQ(lv_obj_send_event(obj, LV_EVENT_VALUE_CHANGED, nullptr), LV_RESULT_INVALID);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(lv_obj_get_child_count(lv_screen_active()), 0u);
}

TEST_F(Widgets, GroupsSkipHiddenAndDisabledObjectsAndStopAtTheEndsWithoutWrap) {
    static std::vector<std::string> events;
    events.clear();
    lv_group_t* group = lv_group_create();
    lv_group_set_wrap(group, false);
    lv_obj_t* items[4];
    for(auto& item : items) {
        item = lv_obj_create(lv_screen_active());
        lv_obj_add_event_cb(
            item,
            [](lv_event_t* e) {
                events.push_back(lv_event_get_code(e) == LV_EVENT_FOCUSED ? "in" : "out");
            },
            LV_EVENT_ALL, nullptr);
        lv_group_add_obj(group, item);
    }
    EXPECT_EQ(lv_group_get_focused(group), items[0]);
    EXPECT_TRUE(lv_obj_has_state(items[0], LV_STATE_FOCUSED));
    lv_obj_add_flag(items[1], LV_OBJ_FLAG_HIDDEN);
    lv_obj_add_state(items[2], LV_STATE_DISABLED);
    // Hidden items[1] and disabled items[2] are skipped, so next goes from items[0] straight to
    // items[3].
    lv_group_focus_next(group);
    EXPECT_EQ(lv_group_get_focused(group), items[3]);
    EXPECT_FALSE(lv_obj_has_state(items[0], LV_STATE_FOCUSED));
    // Without wrap, next at the last object stays there, and prev walks back past the same two
    // objects to items[0].
    lv_group_focus_next(group);
    EXPECT_EQ(lv_group_get_focused(group), items[3]);
    lv_group_focus_prev(group);
    EXPECT_EQ(lv_group_get_focused(group), items[0]);
    lv_group_set_wrap(group, true);
    // With wrap, prev from the first object jumps to the last.
    lv_group_focus_prev(group);
    EXPECT_EQ(lv_group_get_focused(group), items[3]);
    lv_group_delete(group);
}

TEST_F(Widgets, ScrollingByPixelsIsBoundedByTheContentWhenAsked) {
    lv_obj_t* list = lv_obj_create(lv_screen_active());
    lv_obj_remove_style_all(list);
    lv_obj_set_size(list, 40, 20);
    lv_obj_set_flex_flow(list, LV_FLEX_FLOW_COLUMN);
    for(int i = 0; i < 5; i++) {
        lv_obj_t* item = lv_obj_create(list);
        lv_obj_remove_style_all(item);
        lv_obj_set_size(item, 40, 10);
    }
    lv_obj_update_layout(list);
    // Five 10-pixel items make 50 pixels of content in a 20-pixel list, leaving 30 to scroll.
    EXPECT_EQ(lv_obj_get_scroll_bottom(list), 30);
    lv_obj_scroll_by_bounded(list, 10, 10, LV_ANIM_OFF);  // already at the top
    EXPECT_EQ(lv_obj_get_scroll_y(list), 0);
    // A negative dy moves the content up: scroll_y grows to 25 and the first item's top moves to
    // -25.
    lv_obj_scroll_by_bounded(list, 0, -25, LV_ANIM_OFF);
    EXPECT_EQ(lv_obj_get_scroll_y(list), 25);
    EXPECT_EQ(lv_obj_get_child(list, 0)->coords.y1, -25);
    // Bounded, so 25 + 25 = 50 is clamped to the 30 available.
    lv_obj_scroll_by_bounded(list, 0, -25, LV_ANIM_OFF);
    EXPECT_EQ(lv_obj_get_scroll_y(list), 30);
    lv_obj_scroll_by(list, 0, 40, LV_ANIM_OFF);  // unbounded
    EXPECT_EQ(lv_obj_get_scroll_y(list), -10);
}

TEST_F(Widgets, ScrollToViewCentresWithCentreSnappingAndAnimates) {
    lv_obj_t* list = lv_obj_create(lv_screen_active());
    lv_obj_remove_style_all(list);
    lv_obj_set_size(list, 40, 20);
    lv_obj_set_flex_flow(list, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_scroll_snap_y(list, LV_SCROLL_SNAP_CENTER);
    lv_obj_t* items[6];
    for(auto& item : items) {
        item = lv_obj_create(list);
        lv_obj_remove_style_all(item);
        lv_obj_set_size(item, 40, 6);
    }
    // Items are 6 pixels tall, so items[3] spans 18..23. Centring its middle, 21, on the list's
    // middle, 10, needs a scroll of 11, which leaves its top at 18 - 11 = 7.
    lv_obj_scroll_to_view(items[3], LV_ANIM_ON);
    // The animation has only started; run_for advances time until it ends.
    EXPECT_TRUE(lv_obj_is_scrolling(list));
    run_for(600);
    EXPECT_FALSE(lv_obj_is_scrolling(list));
    EXPECT_EQ(lv_obj_get_scroll_y(list), 18 + 3 - 10);  // item centre to list centre
    EXPECT_EQ(items[3]->coords.y1, 7);
}

TEST_F(Widgets, AnAnimatedRecursiveScrollToViewLeavesAncestorsWhereTheItemWillBeInView) {
    lv_obj_t* list = lv_obj_create(lv_screen_active());
    lv_obj_remove_style_all(list);
    lv_obj_set_size(list, 40, 20);
    lv_obj_set_flex_flow(list, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_scroll_snap_y(list, LV_SCROLL_SNAP_CENTER);
    lv_obj_t* items[6];
    for(auto& item : items) {
        item = lv_obj_create(list);
        lv_obj_remove_style_all(item);
        lv_obj_set_size(item, 40, 6);
    }
    // The item lies below the screen now; once the list has scrolled it
    // does not, so the screen stays.
    lv_obj_scroll_to_view_recursive(items[5], LV_ANIM_ON);
    run_for(600);
    // items[5] spans 30..35 with its middle at 33. Centring it needs a scroll of 33 - 10 = 23,
    // which puts its top at 7, inside the screen, so the screen need not scroll.
    EXPECT_EQ(lv_obj_get_scroll_y(lv_screen_active()), 0);
    EXPECT_EQ(lv_obj_get_scroll_y(list), 30 + 3 - 10);
    EXPECT_EQ(items[5]->coords.y1, 7);
}

TEST_F(Widgets, ScrollBarsFollowTheirModes) {
    lv_obj_t* list = lv_obj_create(lv_screen_active());
    lv_obj_remove_style_all(list);
    lv_obj_set_size(list, 40, 20);
    lv_obj_set_style_width(list, 2, LV_PART_SCROLLBAR);
    lv_obj_set_style_bg_opa(list, LV_OPA_COVER, LV_PART_SCROLLBAR);
    lv_obj_t* tall = lv_obj_create(list);
    lv_obj_remove_style_all(tall);
    // The 40-pixel child overflows the 20-pixel list only vertically.
    lv_obj_set_size(tall, 10, 40);
    lv_area_t hor;
    lv_area_t ver;
    struct Case {
        lv_scrollbar_mode_t mode;
        bool shown;
    };
    for(Case c : {Case{LV_SCROLLBAR_MODE_OFF, false}, Case{LV_SCROLLBAR_MODE_ON, true},
                  Case{LV_SCROLLBAR_MODE_AUTO, true}, Case{LV_SCROLLBAR_MODE_ACTIVE, false}}) {
        lv_obj_set_scrollbar_mode(list, c.mode);
        lv_obj_update_layout(list);
        lv_obj_get_scrollbar_area(list, &hor, &ver);
        // An area with x2 < x1 is empty. OFF shows no bar, ON and AUTO show it because the list
        // can scroll, and ACTIVE shows it only while scrolling, which never happens here.
        EXPECT_EQ(ver.x2 >= ver.x1, c.shown) << c.mode;
    }
    lv_obj_set_scrollbar_mode(list, LV_SCROLLBAR_MODE_ON);
    lv_obj_get_scrollbar_area(list, &hor, &ver);
    // ON also reserves the 2-pixel horizontal bar, leaving an 18-pixel track. 20 visible pixels of
    // 40 give a 9-pixel bar, rows 0..8 in columns 38..39.
    EXPECT_EQ(ver, (lv_area_t{38, 0, 39, 8}));  // half the track beside the other bar
    // No scrollbar colour is set, so the bar shows the default white; row 15 lies below it on the
    // black screen.
    EXPECT_EQ(px(39, 5), 0xFFFFFFu);
    EXPECT_EQ(px(39, 15), 0u);
}

TEST_F(Widgets, ABarFillsItsIndicatorByItsValue) {
    lv_obj_t* bar = lv_bar_create(lv_screen_active());
    lv_obj_set_size(bar, 20, 4);
    lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_INDICATOR);
    lv_obj_set_style_bg_color(bar, lv_color_hex(0x00FF00), LV_PART_INDICATOR);
    lv_bar_set_range(bar, 0, 100);
    // 50 of 100 over 20 pixels ends the indicator at column 10, so column 11 stays black.
    lv_bar_set_value(bar, 50, LV_ANIM_OFF);  // x1 + 20 * 50 / 100, as LVGL draws it
    EXPECT_EQ(px(10, 1), 0x00FF00u);
    EXPECT_EQ(px(11, 1), 0u);
    // Values above the range are clamped to its maximum, which fills the bar to the last column.
    lv_bar_set_value(bar, 150, LV_ANIM_OFF);
    EXPECT_EQ(lv_bar_get_value(bar), 100);
    EXPECT_EQ(px(19, 1), 0x00FF00u);
}

TEST_F(Widgets, RecolouredLabelsShowTheCommandedColourAndTakeNoRoomForCommands) {
    lv_obj_t* plain = lv_label_create(lv_screen_active());
    lv_obj_set_style_text_font(plain, &lv_font_tiny5_8, 0);
    lv_obj_set_style_text_color(plain, lv_color_hex(0x0000FF), 0);
    lv_label_set_text(plain, "A B");
    lv_obj_t* coloured = lv_label_create(lv_screen_active());
    lv_obj_set_style_text_font(coloured, &lv_font_tiny5_8, 0);
    lv_obj_set_style_text_color(coloured, lv_color_hex(0x0000FF), 0);
    lv_obj_set_y(coloured, 10);
    lv_label_set_text(coloured, "A #FF0000 B#");
    EXPECT_FALSE(lv_label_get_recolor(coloured));
    lv_obj_update_layout(lv_screen_active());
    // Recolouring is off, so the command text still takes room in the width.
    const int32_t raw_width = lv_obj_get_width(coloured);
    lv_label_set_recolor(coloured, true);
    EXPECT_TRUE(lv_label_get_recolor(coloured));
    lv_obj_update_layout(lv_screen_active());
    EXPECT_EQ(lv_obj_get_width(coloured), lv_obj_get_width(plain));
    EXPECT_LT(lv_obj_get_width(coloured), raw_width);
    // The same letters at the same places, B in red.
    lv_refr_now(display->disp);
    for(int32_t y = 0; y < 8; y++) {
        for(int32_t x = 0; x < lv_obj_get_width(plain); x++) {
            const uint32_t above = px(x, y);
            const uint32_t below = px(x, y + 10);
            // Blank pixels must match. The A in columns 0..3 keeps its blue, and pixels after it
            // carry the blue channel's intensity in the red channel, so anti-aliased edges keep
            // their coverage.
            if(above == 0) {
                EXPECT_EQ(below, 0u) << x << "," << y;
            } else if(x < 4) {
                EXPECT_EQ(below, above) << x << "," << y;
            } else {
                EXPECT_EQ(below, (above & 0xFF) << 16) << x << "," << y;
            }
        }
    }
    // A doubled mark shows one.
    const std::vector<int32_t> expected = {lv::text::kRecolorCommand, lv::text::kRecolorNone,
                                           lv::text::kRecolorNone};
    // The first # opens a command, while the second, doubled, is shown as a literal, as is the 1
    // after it.
    EXPECT_EQ(lv::text::recolor_marks("##1"), expected);
}

TEST_F(Widgets, CanvasPixelsAndLayerRectanglesLandInTheBuffer) {
    // A 6x4 canvas buffer: valid pixels are columns 0..5 and rows 0..3, so (6, 0) falls outside.
    lv_draw_buf_t* buf = lv_draw_buf_create(6, 4, LV_COLOR_FORMAT_RGB888, 0);
    lv_obj_t* canvas = lv_canvas_create(lv_screen_active());
    lv_canvas_set_draw_buf(canvas, buf);
    lv_canvas_fill_bg(canvas, lv_color_hex(0x000010), LV_OPA_COVER);
    lv_canvas_set_px(canvas, 5, 3, lv_color_hex(0xFF0000), LV_OPA_COVER);
    lv_canvas_set_px(canvas, 6, 0, lv_color_hex(0xFF0000), LV_OPA_COVER);  // outside: ignored
    lv_layer_t layer;
    // Drawing through the layer is queued; the canvas buffer changes only when finish_layer runs.
    lv_canvas_init_layer(canvas, &layer);
    lv_draw_rect_dsc_t dsc;
    lv_draw_rect_dsc_init(&dsc);
    dsc.bg_opa = LV_OPA_TRANSP;
    dsc.border_width = 1;
    dsc.border_color = lv_color_hex(0x00FF00);
    lv_area_t area{0, 0, 2, 2};
    // A 1-pixel green border around columns and rows 0..2 with no fill leaves (1, 1) at the
    // background's blue 0x10.
    lv_draw_rect(&layer, &dsc, &area);
    EXPECT_EQ(lv_canvas_get_px(canvas, 0, 0).green, 0);  // queued until the layer ends
    lv_canvas_finish_layer(canvas, &layer);
    EXPECT_EQ(lv_canvas_get_px(canvas, 0, 0).green, 0xFF);
    EXPECT_EQ(lv_canvas_get_px(canvas, 1, 1).blue, 0x10);  // inside the border
    // The canvas sits at the screen origin, so screen pixels equal canvas pixels; (1, 2) lies on
    // the border's bottom edge.
    EXPECT_EQ(px(5, 3), 0xFF0000u);
    EXPECT_EQ(px(1, 2 + 0), 0x00FF00u);
    lv_obj_delete(canvas);
    lv_draw_buf_destroy(buf);
}

TEST_F(Widgets, LayerRectanglesTakeTheirGradientFromTheStops) {
    lv_draw_buf_t* buf = lv_draw_buf_create(4, 8, LV_COLOR_FORMAT_RGB888, 0);
    lv_obj_t* canvas = lv_canvas_create(lv_screen_active());
    lv_canvas_set_draw_buf(canvas, buf);
    lv_layer_t layer;
    lv_canvas_init_layer(canvas, &layer);
    lv_draw_rect_dsc_t dsc;
    lv_draw_rect_dsc_init(&dsc);
    // lv_draw_rect_dsc_init sets two gradient stops and a full border side; only the stop colours
    // and the direction are changed below.
    EXPECT_EQ(dsc.bg_grad.stops_count, 2);
    EXPECT_EQ(dsc.border_side, LV_BORDER_SIDE_FULL);
    dsc.bg_color = lv_color_hex(0x00FF00);  // unused while a gradient is set
    dsc.bg_grad.dir = LV_GRAD_DIR_VER;
    dsc.bg_grad.stops[0].color = lv_color_hex(0xFF0000);
    dsc.bg_grad.stops[1].color = lv_color_hex(0x0000FF);
    lv_area_t area{0, 0, 3, 7};
    lv_draw_rect(&layer, &dsc, &area);
    lv_canvas_finish_layer(canvas, &layer);
    lv_color32_t top = lv_canvas_get_px(canvas, 1, 0);
    lv_color32_t bottom = lv_canvas_get_px(canvas, 1, 7);
    EXPECT_EQ(top.red, 0xFF);
    EXPECT_EQ(top.green, 0);
    // The bottom row is a blend nearest the last stop, so the checks allow a margin instead of
    // demanding pure blue.
    EXPECT_GT(bottom.blue, 0xC0);
    EXPECT_LT(bottom.red, 0x40);
    lv_obj_delete(canvas);
    lv_draw_buf_destroy(buf);
}

}  // namespace
}  // namespace lvtest
