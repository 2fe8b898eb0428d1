// Sizes (pixels, percentages, content), alignment and flex layout.

#include "lvgl_env.h"
#include "lvgl_fonts.h"

namespace lvtest {
namespace {

// Each test gets a 100 x 50 L8 display and a style-free container of the same size at the screen's
// corner, so the absolute coordinates read from children are their places inside the container
// plus its paddings.
class Layout : public LvglTest {
protected:
    void SetUp() override {
        LvglTest::SetUp();
        display = std::make_unique<Display>(100, 50, LV_COLOR_FORMAT_L8);
        cont = plain_obj(lv_screen_active(), 100, 50);
    }
    void TearDown() override {
        display.reset();
        LvglTest::TearDown();
    }
    // Runs the pending layout first, so sizes, styles and flex settings changed since the last
    // read apply; the corners are inclusive, e.g. a 10-pixel-wide child at x 3 has x1 3 and x2 12.
    static lv_area_t at(lv_obj_t* o) {
        lv_obj_update_layout(o);
        return o->coords;
    }

    std::unique_ptr<Display> display;
    lv_obj_t* cont = nullptr;
};

TEST_F(Layout, AColumnStacksChildrenInsideThePaddingsWithTheRowGap) {
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_style_pad_left(cont, 3, 0);
    lv_obj_set_style_pad_top(cont, 2, 0);
    lv_obj_set_style_pad_row(cont, 4, 0);
    lv_obj_t* a = plain_obj(cont, 10, 5);
    lv_obj_t* b = plain_obj(cont, LV_PCT(50), 6);
    lv_obj_t* hidden = plain_obj(cont, 10, 10);
    // A hidden child takes no room and adds no row gap: c starts 4 pixels below b's bottom edge
    // 16, then 2 more for its top margin, at 23.
    lv_obj_add_flag(hidden, LV_OBJ_FLAG_HIDDEN);
    lv_obj_t* c = plain_obj(cont, 7, 1);
    lv_obj_set_style_margin_top(c, 2, 0);
    EXPECT_EQ(at(a), (lv_area_t{3, 2, 12, 6}));
    EXPECT_EQ(at(b), (lv_area_t{3, 11, 50, 16}));  // 50% of the 97-pixel content width: 48
    EXPECT_EQ(at(c), (lv_area_t{3, 23, 9, 23}));   // after the gap and its margin
}

TEST_F(Layout, MainPlacesDistributeTheFreeSpaceOfARow) {
    // Each case lists every child's left edge. SPACE_BETWEEN puts 35 between neighbours (0, 45,
    // 90). SPACE_EVENLY makes four gaps of 70 / 4 = 17 (17, 44, 71). SPACE_AROUND gives each child
    // 70 / 3 = 23, with half of it, 11, before the first child (11, 44, 77).
    struct Case {
        lv_flex_align_t place;
        int32_t x[3];
    };
    // Three 10-pixel children in 100 pixels: 70 free.
    const Case cases[] = {
        {LV_FLEX_ALIGN_START, {0, 10, 20}},         {LV_FLEX_ALIGN_END, {70, 80, 90}},
        {LV_FLEX_ALIGN_CENTER, {35, 45, 55}},       {LV_FLEX_ALIGN_SPACE_BETWEEN, {0, 45, 90}},
        {LV_FLEX_ALIGN_SPACE_EVENLY, {17, 44, 71}}, {LV_FLEX_ALIGN_SPACE_AROUND, {11, 44, 77}},
    };
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    lv_obj_t* kids[3];
    for(auto& k : kids)
        k = plain_obj(cont, 10, 10);
    for(const Case& c : cases) {
        // Only the main place changes between cases, and at() lays the same three children out
        // again each time.
        lv_obj_set_flex_align(cont, c.place, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
        for(int i = 0; i < 3; i++)
            EXPECT_EQ(at(kids[i]).x1, c.x[i]) << "place " << c.place << " child " << i;
    }
}

TEST_F(Layout, CrossPlaceCentresAndGrowFillsTheRest) {
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(cont, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    lv_obj_set_style_pad_column(cont, 2, 0);
    // The track is as tall as the 20-pixel growers and is centred in 50 pixels at y 15; fixed, 10
    // tall, is centred inside it at 15 + 5 = 20.
    lv_obj_t* fixed = plain_obj(cont, 20, 10);
    lv_obj_t* grow1 = plain_obj(cont, 5, 20);
    lv_obj_t* grow3 = plain_obj(cont, 5, 20);
    lv_obj_set_flex_grow(grow1, 1);
    // The free space leaves out the growers' own 5-pixel widths: 100 - 20 - 2 * 2 = 76.
    lv_obj_set_flex_grow(grow3, 3);
    EXPECT_EQ(at(fixed), (lv_area_t{0, 20, 19, 29}));
    EXPECT_EQ(lv_obj_get_width(grow1), 19);  // 76 free: a quarter and three quarters
    EXPECT_EQ(lv_obj_get_width(grow3), 57);
    // 20 + 2 + 19 + 2 + 57 = 100, so the last grower ends on the container's last column.
    EXPECT_EQ(at(grow3).x2, 99);
    lv_obj_set_flex_grow(grow3, 0);  // back to its own width
    EXPECT_EQ(at(grow3).x2 - at(grow3).x1 + 1, 5);
}

TEST_F(Layout, ReversedAndWrappedFlows) {
    // Two 40-pixel children fit a 100-pixel track and a third would need 120, so kids[2] and
    // kids[3] wrap; pad_row is the gap between the tracks.
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW_WRAP);
    lv_obj_set_style_pad_row(cont, 1, 0);
    lv_obj_t* kids[4];
    for(auto& k : kids)
        k = plain_obj(cont, 40, 10);
    EXPECT_EQ(at(kids[1]).x1, 40);
    EXPECT_EQ(at(kids[2]), (lv_area_t{0, 11, 39, 20}));  // wrapped onto a second track
    // Now a single column without wrapping: pad_row separates the items, and the last child is
    // placed first, at the top.
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_COLUMN_REVERSE);
    EXPECT_EQ(at(kids[3]).y1, 0);
    EXPECT_EQ(at(kids[0]).y1, 33);  // three 10-pixel children and three 1-pixel gaps above
}

TEST_F(Layout, ContentSizeFollowsChildrenPaddingsAndText) {
    lv_obj_t* box = plain_obj(cont, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    lv_obj_set_style_pad_all(box, 2, 0);
    // The child's offsets of 5 and 1 count toward the content size, together with both 2-pixel
    // paddings.
    lv_obj_t* child = plain_obj(box, 10, 4);
    lv_obj_set_pos(child, 5, 1);
    lv_obj_update_layout(box);
    EXPECT_EQ(lv_obj_get_width(box), 2 + 5 + 10 + 2);
    EXPECT_EQ(lv_obj_get_height(box), 2 + 1 + 4 + 2);

    lv_obj_t* label = lv_label_create(cont);
    lv_obj_set_style_text_font(label, &lv_font_cubic_12, 0);
    lv_label_set_text(label, "abc\nd");
    lv_obj_update_layout(label);
    // The width follows the widest line, three 6-pixel letters, and the height is one 13-pixel
    // line for each line of text.
    EXPECT_EQ(lv_obj_get_width(label), 3 * 6);
    EXPECT_EQ(lv_obj_get_height(label), 2 * 13);
    // Line space is added only between lines: two lines, one gap.
    lv_obj_set_style_text_line_space(label, 2, 0);
    lv_obj_update_layout(label);
    EXPECT_EQ(lv_obj_get_height(label), 2 * 13 + 2);
}

TEST_F(Layout, ALabelWithAFixedWidthWrapsAtBlanks) {
    lv_obj_t* label = lv_label_create(cont);
    lv_obj_set_style_text_font(label, &lv_font_cubic_12, 0);
    lv_obj_set_width(label, 40);  // six 6-pixel letters
    lv_label_set_text(label, "one two three");
    lv_obj_update_layout(label);
    // "one two" would need 7 * 6 = 42 pixels, more than 40, so each word goes on its own line:
    // three lines of 13.
    EXPECT_EQ(lv_obj_get_height(label), 3 * 13);
    // In clip mode the label keeps a single line, so its height drops to one line.
    lv_label_set_long_mode(label, LV_LABEL_LONG_CLIP);
    lv_obj_update_layout(label);
    EXPECT_EQ(lv_obj_get_height(label), 13);
}

TEST_F(Layout, AlignmentPlacesInTheParentsContentArea) {
    lv_obj_set_style_pad_all(cont, 5, 0);
    struct Case {
        lv_align_t align;
        int32_t x;
        int32_t y;
    };
    // With 5-pixel paddings the content area is 90 x 40 from (5, 5). Centring the 10 x 10 child
    // gives 5 + 40 = 45 and 5 + 15 = 20. Bottom-right gives 5 + 80 = 85 and 5 + 30 = 35.
    const Case cases[] = {
        {LV_ALIGN_TOP_LEFT, 5, 5},       {LV_ALIGN_CENTER, 45, 20},
        {LV_ALIGN_BOTTOM_RIGHT, 85, 35}, {LV_ALIGN_RIGHT_MID, 85, 20},
        {LV_ALIGN_BOTTOM_MID, 45, 35},
    };
    lv_obj_t* child = plain_obj(cont, 10, 10);
    for(const Case& c : cases) {
        lv_obj_align(child, c.align, 0, 0);
        EXPECT_EQ(at(child).x1, c.x) << c.align;
        EXPECT_EQ(at(child).y1, c.y) << c.align;
    }
    // The offsets move the centred place to (48, 18), and translate_y moves it one pixel further
    // down, to 19.
    lv_obj_align(child, LV_ALIGN_CENTER, 3, -2);
    lv_obj_set_style_translate_y(child, 1, 0);
    EXPECT_EQ(at(child).x1, 48);
    EXPECT_EQ(at(child).y1, 19);
}

TEST_F(Layout, IgnoreLayoutTakesAChildOutOfTheFlow) {
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_COLUMN);
    lv_obj_t* a = plain_obj(cont, 10, 10);
    lv_obj_t* out = plain_obj(cont, 10, 10);
    lv_obj_t* b = plain_obj(cont, 10, 10);
    // The column skips this child, so a and b stack at 0 and 10. The align places it against the
    // container instead, at x (100 - 10) / 2 = 45 and y 50 - 10 = 40.
    lv_obj_add_flag(out, LV_OBJ_FLAG_IGNORE_LAYOUT);
    lv_obj_align(out, LV_ALIGN_BOTTOM_MID, 0, 0);
    EXPECT_EQ(at(a).y1, 0);
    EXPECT_EQ(at(b).y1, 10);
    EXPECT_EQ(at(out), (lv_area_t{45, 40, 54, 49}));
}

TEST_F(Layout, PercentSizesFollowTheParent) {
    // The percentages are 100 % of 100 and 50 % of 50: 25 rows, ending at y 24.
    lv_obj_t* child = plain_obj(cont, LV_PCT(100), LV_PCT(50));
    EXPECT_EQ(at(child), (lv_area_t{0, 0, 99, 24}));
    // The content width becomes 60 - 12 = 48, so the full-width child now ends at x 47 and its
    // height is unchanged.
    lv_obj_set_width(cont, 60);
    lv_obj_set_style_pad_right(cont, 12, 0);
    EXPECT_EQ(at(child), (lv_area_t{0, 0, 47, 24}));
}

TEST_F(Layout, ATrackIsAsThickAsItsThickestItemAndTheTrackPlacePositionsIt) {
    struct Case {
        lv_flex_align_t cross;
        lv_flex_align_t track;
        int32_t small_y;  // a 10-pixel item beside a 20-pixel one in a 50-pixel row
        int32_t big_y;
    };
    const Case cases[] = {
        {LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 0, 0},
        {LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START, 5, 0},  // not centred in the container
        {LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_START, 10, 0},
        {LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 20, 15},
        {LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_END, 30, 30},
        {LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_SPACE_AROUND, 25, 15},  // one track: centred
    };
    // Both items share one track, 20 pixels thick. Cross places each item within that track, and
    // track places the track within the 50-pixel height. For centre/centre the track starts at (50
    // - 20) / 2 = 15, so the small item is at 15 + 5 = 20.
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    lv_obj_t* small = plain_obj(cont, 10, 10);
    lv_obj_t* big = plain_obj(cont, 10, 20);
    for(const Case& c : cases) {
        lv_obj_set_flex_align(cont, LV_FLEX_ALIGN_START, c.cross, c.track);
        EXPECT_EQ(at(small).y1, c.small_y) << c.cross << "/" << c.track;
        EXPECT_EQ(at(big).y1, c.big_y) << c.cross << "/" << c.track;
    }
    // A container as tall as its content has no room to place its track in.
    lv_obj_set_height(cont, LV_SIZE_CONTENT);
    // The container shrinks to the 20-pixel track, so END has no room to move the track; the small
    // item is still centred in the track at (20 - 10) / 2 = 5.
    lv_obj_set_flex_align(cont, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_END);
    EXPECT_EQ(at(small).y1, 5);
    EXPECT_EQ(lv_obj_get_height(cont), 20);
}

TEST_F(Layout, OneItemWithSpacePlacesSitsWhereLvglPutsIt) {
    struct Case {
        lv_flex_align_t place;
        int32_t x;
    };
    // A lone item stays at the start under SPACE_BETWEEN; the other two places centre it at (100 -
    // 10) / 2 = 45.
    const Case cases[] = {
        {LV_FLEX_ALIGN_SPACE_BETWEEN, 0},
        {LV_FLEX_ALIGN_SPACE_AROUND, 45},
        {LV_FLEX_ALIGN_SPACE_EVENLY, 45},
    };
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    lv_obj_t* only = plain_obj(cont, 10, 10);
    for(const Case& c : cases) {
        lv_obj_set_flex_align(cont, c.place, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
        EXPECT_EQ(at(only).x1, c.x) << c.place;
    }
}

TEST_F(Layout, GrowingItemsShareInWholeUnitsWithinTheirLimits) {
    struct Case {
        uint8_t grow[3];
        int32_t max_width[3];  // LV_COORD_MAX: none
        int32_t min_width[3];
        int32_t width[3];
    };
    constexpr int32_t kNone = LV_COORD_MAX;
    // A limited item drops out of the share. A 20-pixel maximum on the first leaves 80 for the
    // other two, 40 each. A 50-pixel minimum keeps the first at 50 and leaves 25 each. A 10 %
    // maximum resolves to 10 of 100, leaving 45 each.
    const Case cases[] = {
        // 100 pixels: a unit of 100 / 3, the last item the rest
        {{1, 1, 1}, {kNone, kNone, kNone}, {0, 0, 0}, {33, 33, 34}},
        // units of 100 / 3 = 33 and then 67 / 2 = 33: one pixel stays free
        {{1, 2, 0}, {kNone, kNone, kNone}, {0, 0, 0}, {33, 66, 0}},
        {{1, 1, 1}, {20, kNone, kNone}, {0, 0, 0}, {20, 40, 40}},
        {{1, 1, 1}, {kNone, kNone, kNone}, {50, 0, 0}, {50, 25, 25}},
        {{1, 1, 1}, {kNone, LV_PCT(10), kNone}, {0, 0, 0}, {45, 10, 45}},
    };
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    lv_obj_t* kids[3];
    for(auto& k : kids)
        k = plain_obj(cont, 0, 10);
    for(const Case& c : cases) {
        for(int i = 0; i < 3; i++) {
            // Each case restarts from a width of 0 with fresh limits, and an item whose grow is 0
            // keeps that width of 0.
            lv_obj_set_width(kids[i], 0);
            lv_obj_set_style_max_width(kids[i], c.max_width[i], 0);
            lv_obj_set_style_min_width(kids[i], c.min_width[i], 0);
            lv_obj_set_flex_grow(kids[i], c.grow[i]);
        }
        // Widths come from the inclusive corners, so x2 - x1 + 1.
        for(int i = 0; i < 3; i++)
            EXPECT_EQ(at(kids[i]).x2 - at(kids[i]).x1 + 1, c.width[i])
                << "case " << (&c - cases) << " item " << i;
    }
}

TEST_F(Layout, CrossCentringRoundsTheTrackUpAndAddsTheStartMargin) {
    lv_obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(cont, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START);
    // A track of odd thickness is rounded up to the next even number before it is halved for
    // centring.
    lv_obj_t* tall = plain_obj(cont, 10, 11);
    lv_obj_t* flat = plain_obj(cont, 10, 4);
    EXPECT_EQ(at(flat).y1, 4);  // (12 - 4) / 2: the 11-pixel track counts as 12
    EXPECT_EQ(at(tall).y1, 0);
    lv_obj_set_style_margin_top(flat, 9, 0);  // the track grows to 13 (14)
    lv_obj_set_style_margin_left(flat, 3, 0);
    // The item is centred by its own 4-pixel height in the 14-pixel track, and then moved down by
    // its top margin, which counted toward the track's thickness: 5 + 9 = 14.
    EXPECT_EQ(at(flat).y1, (14 - 4) / 2 + 9);
    // The left margin adds 3 after tall's 10 pixels.
    EXPECT_EQ(at(flat).x1, 10 + 3);
    // The thicker track also moves tall down to (14 - 11) / 2 = 1.
    EXPECT_EQ(at(tall).y1, (14 - 11) / 2);
}

TEST_F(Layout, PositionsAreReadRelativeToTheParentsContentArea) {
    lv_obj_set_style_pad_left(cont, 5, 0);
    lv_obj_set_style_pad_top(cont, 4, 0);
    lv_obj_set_style_border_width(cont, 2, 0);
    // The child is 100 pixels tall inside a 50-pixel container, so the container has content to
    // scroll by 20.
    lv_obj_t* child = plain_obj(cont, 10, 100);
    lv_obj_set_pos(child, 3, 1);
    EXPECT_EQ(at(child).x1, 5 + 2 + 3);
    EXPECT_EQ(lv_obj_get_x(child), 3);
    EXPECT_EQ(lv_obj_get_y(child), 1);
    // The border is counted on both sides but the padding only on the left, because the right
    // padding is 0: 100 - 5 - 4 = 91.
    EXPECT_EQ(lv_obj_get_content_width(cont), 100 - 5 - 2 * 2);
    lv_obj_scroll_to_y(cont, 20, LV_ANIM_OFF);  // read as if not scrolled
    // Absolute coordinates move with the scroll: 4 + 2 + 1 - 20 = -13.
    EXPECT_EQ(at(child).y1, 4 + 2 + 1 - 20);
    EXPECT_EQ(lv_obj_get_y(child), 1);
}

}  // namespace
}  // namespace lvtest
