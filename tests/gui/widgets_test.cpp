// The flex layout, the label, the navigation bar and the title card, their
// pictures, and the misuse of every widget module that stops the system.

#include <gtest/gtest.h>

#include <string>

#include "services/gui/modules/app_title_card.h"
#include "services/gui/modules/canvas.h"
#include "services/gui/modules/flex_layout.h"
#include "services/gui/modules/label.h"
#include "services/gui/modules/load_error_image.h"
#include "services/gui/modules/menu.h"
#include "services/gui/modules/nav_bar.h"
#include "services/gui/modules/submenu.h"
#include "services/gui/modules/var_item_list.h"
#include "test_runtime.h"
#include "widget_goldens.h"

namespace {

using test::WidgetTest;

// Position of a child inside its parent's content area.
lv_point_t place(Widget* child) {
    // The child's box is measured from the parent's content area, which is its coordinates less
    // its padding, so the result is where the layout put the child; with the padding set to 0 it
    // equals the offset inside the parent's box.
    lv_obj_t* parent = lv_obj_get_parent(&child->obj);
    lv_area_t content;
    lv_obj_get_content_coords(parent, &content);
    return {child->obj.coords.x1 - content.x1, child->obj.coords.y1 - content.y1};
}

TEST_F(WidgetTest, FlexLayoutsStretchSpaceAlignAndGrowTheirChildren) {
    locked([&] {
        Widget* parent = root(GuiLayerIdMain, GuiDisplayIdBack);
        FlexLayout* column = flex_layout_alloc(parent, FlexLayoutTypeColumn);
        Widget* base = flex_layout_get_base(column);
        EXPECT_EQ(base, &column->base);
        EXPECT_STREQ(lv_obj_get_class(&base->obj)->name, "widget-flex-layout");
        widget_set_padding(base, 0, 0, 0, 0);
        flex_layout_set_spacing(column, 2);
        // Widgets allocated on the base become its flex children; a and b get only a height, so
        // the column stretches them to its full content width.
        Widget* a = widget_alloc(base);
        Widget* b = widget_alloc(base);
        Widget* c = widget_alloc(base);
        for(Widget* w : {a, b, c})
            widget_set_height(w, 5);
        widget_set_width(c, 20);  // sized after creation: kept
        // The layout is only worked out on request, so every coordinate check below follows an
        // lv_obj_update_layout call; read before it, the positions would still be the old ones.
        lv_obj_update_layout(&base->obj);
        const int32_t full = lv_obj_get_content_width(&base->obj);
        EXPECT_EQ(widget_get_width(a), full);
        EXPECT_EQ(widget_get_width(b), full);
        EXPECT_EQ(widget_get_width(c), 20);
        EXPECT_EQ(place(a).y, 0);
        // Heights of 5 with a spacing of 2 put a at 0, b at 5 + 2 = 7 and c at 7 + 5 + 2 = 14.
        EXPECT_EQ(place(b).y, 7);
        EXPECT_EQ(place(c).y, 14);
        // Cross-axis centring moves the narrow child only.
        flex_layout_set_align(column, FlexLayoutAlignStart, FlexLayoutAlignCenter,
                              FlexLayoutAlignCenter);
        lv_obj_update_layout(&base->obj);
        // With a content width of 100, for example, c moves to (100 - 20) / 2 = 40; a and b
        // already fill the width, so they stay at x 0.
        EXPECT_EQ(place(c).x, (full - 20) / 2);
        EXPECT_EQ(place(a).x, 0);
        // The column is freed before the row is built on the same parent, so it plays no part in
        // the row's checks.
        flex_layout_free(column);

        FlexLayout* row = flex_layout_alloc(parent, FlexLayoutTypeRow);
        Widget* row_base = flex_layout_get_base(row);
        widget_set_padding(row_base, 0, 0, 0, 0);
        widget_set_height(row_base, 20);
        flex_layout_set_spacing(row, 4);
        Widget* left = widget_alloc(row_base);
        Widget* rest = widget_alloc(row_base);
        Widget* right = widget_alloc(row_base);
        for(Widget* w : {left, rest, right})
            widget_set_width(w, 10);
        // stranger is a sibling of the row's base, not a child of it; it is there to show that
        // grow settings on a non-child change nothing.
        Widget* stranger = widget_alloc(parent);
        widget_set_width(stranger, 10);
        flex_layout_set_child_widget_grow(row, rest, 1);
        flex_layout_set_child_widget_grow(row, stranger, 1);  // not its child: nothing
        lv_obj_update_layout(&row_base->obj);
        const int32_t width = lv_obj_get_content_width(&row_base->obj);
        EXPECT_EQ(widget_get_height(left), 20);  // full height in a row
        // rest starts after left's 10 px and one 4 px gap, at 14.
        EXPECT_EQ(place(rest).x, 14);
        // A grow of 1 gives rest every pixel the two fixed 10 px children and the two 4 px gaps
        // leave over.
        EXPECT_EQ(widget_get_width(rest), width - 10 - 10 - 2 * 4);
        EXPECT_EQ(place(right).x, width - 10);
        EXPECT_EQ(widget_get_width(stranger), 10);
        // The style itself is checked, not only the width, to show the call set no flex grow on
        // the widget that is not a child.
        EXPECT_EQ(lv_obj_get_style_flex_grow(&stranger->obj, LV_PART_MAIN), 0);
        // Space between on the main axis.
        flex_layout_set_child_widget_grow(row, rest, 0);
        // Space-between puts left at 0 and right at width - 10, and splits the rest into two equal
        // gaps of (width - 30) / 2, so rest starts at 10 + (width - 30) / 2 = (width - 10) / 2; a
        // width of 100 gives 45.
        flex_layout_set_align(row, FlexLayoutAlignSpaceBetween, FlexLayoutAlignStart,
                              FlexLayoutAlignStart);
        lv_obj_update_layout(&row_base->obj);
        EXPECT_EQ(place(left).x, 0);
        EXPECT_EQ(place(rest).x, (width - 10) / 2);
        EXPECT_EQ(place(right).x, width - 10);
    });
}

TEST_F(WidgetTest, LabelsOwnTheirTextAndTheirInnerLabelFollowsTheirSize) {
    locked([&] {
        Label* label = label_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        EXPECT_EQ(label_get_base(label), &label->base);
        // A new label already shows a text, the empty one.
        EXPECT_STREQ(lv_label_get_text(label->label), "");
        char text[] = "Hello";
        label_set_text(label, text);
        // The buffer is changed after the call to prove the label kept its own copy of the text:
        // it still shows "Hello".
        text[0] = 'J';
        EXPECT_STREQ(lv_label_get_text(label->label), "Hello");
        // Shown without a second copy.
        EXPECT_EQ(lv_label_get_text(label->label), tovi_string_get_cstr(label->text));
        // "%d:%02d" with 7 and 5 gives "7:05": the minutes are padded to two digits.
        label_set_text_fmt(label, "%d:%02d", 7, 5);
        EXPECT_STREQ(lv_label_get_text(label->label), "7:05");
        EXPECT_EQ(lv_label_get_text(label->label), tovi_string_get_cstr(label->text));

        lv_obj_update_layout(&label->base.obj);
        // The height of one line of text, used below as the unit for the wrapped text.
        const int32_t one_line = widget_get_height(&label->base);
        EXPECT_EQ(lv_obj_get_width(label->label), widget_get_width(&label->base));
        EXPECT_GT(one_line, 0);

        label_set_text(label, "A few words that wrap");
        // Narrowing the base to 40 px makes the longer text wrap; the inner label takes the new
        // width and the base grows to the height of its content.
        widget_set_width(&label->base, 40);
        lv_obj_update_layout(&label->base.obj);
        EXPECT_EQ(lv_obj_get_width(label->label), 40);
        EXPECT_GT(widget_get_height(&label->base), 2 * one_line - 1);  // wrapped, content high
        EXPECT_EQ(lv_obj_get_height(label->label), widget_get_height(&label->base));

        // An explicit height overrides the content height, and the inner label follows it to 50.
        widget_set_height(&label->base, 50);
        lv_obj_update_layout(&label->base.obj);
        EXPECT_EQ(lv_obj_get_height(label->label), 50);

        label_set_text_align(label, TextAlignRight);
        label_set_line_spacing(label, 3);
        EXPECT_EQ(lv_obj_get_style_text_align(label->label, LV_PART_MAIN), LV_TEXT_ALIGN_RIGHT);
        EXPECT_EQ(lv_obj_get_style_text_line_space(label->label, LV_PART_MAIN), 3);
        label_free(label);
    });
}

TEST_F(WidgetTest, NavBarBreadcrumbsMarkTheLastLocationAndTheHeaderHides) {
    // The icon is written to the card before the lock is taken; it is a plain white 9 x 9 picture.
    const std::string icon = put_icon("nav.png", 255, 255, 255);
    locked([&] {
        NavBar* bar = nav_bar_alloc(root(GuiLayerIdMain, GuiDisplayIdBack));
        EXPECT_EQ(nav_bar_get_base(bar), &bar->base);
        auto hidden = [](lv_obj_t* obj) { return lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN); };
        // Header image, header label and breadcrumbs all start hidden until something is set or
        // pushed.
        EXPECT_TRUE(hidden(bar->header_image));
        EXPECT_TRUE(hidden(bar->header_label));
        EXPECT_TRUE(hidden(bar->breadcrumbs_label));
        // Recolouring is on, so the "#FFFFFF ... #" markup in the trail paints the last location
        // white instead of showing as text.
        EXPECT_TRUE(lv_label_get_recolor(bar->breadcrumbs_label));

        const char* names[] = {"Settings", "Sound", "Volume"};
        // Each location is preceded by ">  ", and only the last one is wrapped in the colour
        // markup; earlier ones are separated by two spaces on each side of the ">".
        const char* trails[] = {">  #FFFFFF Settings #", ">  Settings  >  #FFFFFF Sound #",
                                ">  Settings  >  Sound  >  #FFFFFF Volume #"};
        for(int i = 0; i < 3; i++) {
            nav_bar_push_location(bar, names[i]);
            EXPECT_STREQ(lv_label_get_text(bar->breadcrumbs_label), trails[i]);
            EXPECT_FALSE(hidden(bar->breadcrumbs_label));
        }
        EXPECT_EQ(bar->locations.count, 3u);
        // Popping one location gives back the trail for the two that are left; popping the last
        // two hides the breadcrumbs again.
        nav_bar_pop_location(bar);
        EXPECT_STREQ(lv_label_get_text(bar->breadcrumbs_label), trails[1]);
        nav_bar_pop_location(bar);
        nav_bar_pop_location(bar);
        EXPECT_TRUE(hidden(bar->breadcrumbs_label));

        nav_bar_set_header_text(bar, "Orvo");
        EXPECT_STREQ(lv_label_get_text(bar->header_label), "Orvo");
        EXPECT_FALSE(hidden(bar->header_label));
        // A null text sets the header label to the empty string and hides it.
        nav_bar_set_header_text(bar, nullptr);
        EXPECT_STREQ(lv_label_get_text(bar->header_label), "");
        EXPECT_TRUE(hidden(bar->header_label));

        nav_bar_set_header_image(bar, icon.c_str());
        EXPECT_STREQ(static_cast<const char*>(lv_image_get_src(bar->header_image)), icon.c_str());
        EXPECT_FALSE(hidden(bar->header_image));
        // A path with no file behind it shows the 9 x 9 load error picture and keeps the image
        // visible.
        nav_bar_set_header_image(bar, "/ext/missing.png");
        EXPECT_EQ(lv_image_get_src(bar->header_image), &I_load_error_9x9);
        // Only a null path removes the image source and hides it.
        nav_bar_set_header_image(bar, nullptr);
        EXPECT_EQ(lv_image_get_src(bar->header_image), nullptr);
        EXPECT_TRUE(hidden(bar->header_image));
        widget_free(&bar->base);
    });
}

TEST_F(WidgetTest, LabelPictures) {
    locked([&] {
        // The same widgets are built on each display, since expect_goldens checks the front and
        // the back picture.
        for(int d = 0; d < GuiDisplayIdMax; d++) {
            Widget* parent = root(GuiLayerIdMain, static_cast<GuiDisplayId>(d));
            FlexLayout* column = flex_layout_alloc(parent, FlexLayoutTypeColumn);
            Label* plain = label_alloc(flex_layout_get_base(column));
            label_set_text(plain, "Orvo 25:00");
            Label* wrapped = label_alloc(flex_layout_get_base(column));
            label_set_text(wrapped, "Long words wrap onto more lines");
            label_set_text_align(wrapped, TextAlignCenter);
            Label* clipped = label_alloc(flex_layout_get_base(column));
            // A fixed box of 30 x 8 px is too small for the text, so the picture shows it cut off
            // at the right and the bottom.
            widget_set_width(&clipped->base, 30);
            widget_set_height(&clipped->base, 8);
            label_set_text(clipped, "Clipped at the bottom and side");
        }
    });
    // The pictures are compared only after the lock has been released.
    expect_goldens("labels");
}

TEST_F(WidgetTest, NavBarAndTitleCardPictures) {
    const std::string app = put_icon("app.png", 255, 160, 0);
    locked([&] {
        for(int d = 0; d < GuiDisplayIdMax; d++) {
            Widget* parent = root(GuiLayerIdMain, static_cast<GuiDisplayId>(d));
            FlexLayout* column = flex_layout_alloc(parent, FlexLayoutTypeColumn);
            NavBar* bar = nav_bar_alloc(flex_layout_get_base(column));
            nav_bar_set_header_image(bar, app.c_str());
            nav_bar_set_header_text(bar, "Orvo");
            nav_bar_push_location(bar, "Settings");
            nav_bar_push_location(bar, "Sound");
            AppTitleCard* card = app_title_card_alloc(flex_layout_get_base(column));
            app_title_card_set_image(card, app.c_str());
            app_title_card_set_text(card, "Timer");
            // The title card is set to grow, so it fills the column's height below the nav bar.
            flex_layout_set_child_widget_grow(column, &card->base, 1);
        }
    });
    expect_goldens("nav_bar_title_card");
}

TEST_F(WidgetTest, ImagePlaceholderPictures) {
    locked([&] {
        for(int d = 0; d < GuiDisplayIdMax; d++) {
            AppTitleCard* card =
                app_title_card_alloc(root(GuiLayerIdMain, static_cast<GuiDisplayId>(d)));
            app_title_card_set_image(card, "/ext/missing.png");
            app_title_card_set_text(card, "Missing");
            // The title card takes the same load error picture as the nav bar for a missing file,
            // and still shows its text.
            EXPECT_EQ(lv_image_get_src(card->image), &I_load_error_9x9);
            EXPECT_STREQ(lv_label_get_text(card->label), "Missing");
        }
    });
    expect_goldens("placeholder");
}

using WidgetDeathTest = WidgetTest;

// Each EXPECT_CRASH runs one misuse in its own locked call and expects the process to stop with
// the "tovi_check failed" message; every case allocates its own widget so that no case depends on
// another.
TEST_F(WidgetDeathTest, MisuseStopsTheSystem) {
    auto front = [&] { return root(GuiLayerIdMain, GuiDisplayIdFront); };
    // A flex layout needs a parent.
    EXPECT_CRASH(locked([&] { flex_layout_alloc(nullptr, FlexLayoutTypeRow); }),
                 "tovi_check failed");
    // The Max value of the layout type enum is refused like any other value outside the types.
    EXPECT_CRASH(locked([&] { flex_layout_alloc(front(), FlexLayoutTypeMax); }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     // The cross-axis alignment is checked as well: FlexLayoutAlignMax in any one
                     // of the three places stops the system.
                     flex_layout_set_align(flex_layout_alloc(front(), FlexLayoutTypeRow),
                                           FlexLayoutAlignStart, FlexLayoutAlignMax,
                                           FlexLayoutAlignStart);
                 }),
                 "tovi_check failed");
    // A label accepts no null text; the empty string is the way to clear it.
    EXPECT_CRASH(locked([&] { label_set_text(label_alloc(front()), nullptr); }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] { label_set_text_align(label_alloc(front()), TextAlignMax); }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     // A menu item with null arguments after its text is refused.
                     menu_add_item(menu_alloc(front()), "A", nullptr, nullptr, 0, nullptr, nullptr);
                 }),
                 "tovi_check failed");
    // A submenu item needs a text.
    EXPECT_CRASH(
        locked([&] { submenu_add_item(submenu_alloc(front()), nullptr, 0, nullptr, nullptr); }),
        "tovi_check failed");
    // Ranges the step does not walk, values off the range or the step.
    EXPECT_CRASH(locked([&] {
                     var_item_list_add_spinbox(var_item_list_alloc(front()), "A", nullptr, 5, 1, 1,
                                               nullptr, nullptr);
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     var_item_list_add_timebox(var_item_list_alloc(front()), "A", 0, 10, 3, nullptr,
                                               nullptr);
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     // A spinbox set up with 0, 10 and 5 refuses a later value of 15.
                     VarItem* item = var_item_list_add_spinbox(var_item_list_alloc(front()), "A",
                                                               nullptr, 0, 10, 5, nullptr, nullptr);
                     var_item_set_value(item, 15);
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     VarItem* item = var_item_list_add_spinbox(var_item_list_alloc(front()), "A",
                                                               nullptr, 1, 7, 3, nullptr, nullptr);
                     var_item_set_value(item, 4);  // 3 from the minimum, not a multiple of 3
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     const VarItemKeyValue pairs[] = {{"A", 1}, {"B", 2}};
                     VarItem* item = var_item_list_add_selector_key_value(
                         var_item_list_alloc(front()), "A", nullptr, pairs, 2, nullptr, nullptr);
                     // The value is set with a count of 3 while the item was made from two pairs.
                     var_item_set_value_key_value(item, pairs, 3);
                 }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] {
                     const char* none[] = {"A"};
                     // A selector needs at least one option; the count of 0 is refused even though
                     // the array holds one.
                     var_item_list_add_selector(var_item_list_alloc(front()), "A", nullptr, none, 0,
                                                nullptr, nullptr);
                 }),
                 "tovi_check failed");
    // Popping a location from a nav bar that has none stops the system.
    EXPECT_CRASH(locked([&] { nav_bar_pop_location(nav_bar_alloc(front())); }),
                 "tovi_check failed");
    // A title card, like a label, refuses a null text.
    EXPECT_CRASH(locked([&] { app_title_card_set_text(app_title_card_alloc(front()), nullptr); }),
                 "tovi_check failed");
    // A canvas with a width of 0 is refused.
    EXPECT_CRASH(locked([&] { canvas_alloc(front(), 0, 4); }), "tovi_check failed");
    // Ending a drawing that no draw call has begun stops the system, and so does drawing a
    // rectangle outside one.
    EXPECT_CRASH(locked([&] { canvas_draw_end(canvas_alloc(front(), 4, 4)); }),
                 "tovi_check failed");
    EXPECT_CRASH(locked([&] { canvas_draw_rect(canvas_alloc(front(), 4, 4), 0, 0, 2, 2, true); }),
                 "tovi_check failed");
}

}  // namespace
