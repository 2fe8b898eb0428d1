// The style cascade: precedence by state and order, parts, local styles,
// inheritance, defaults, and themes by exact class.

#include "lvgl_env.h"
#include "scenes.h"

namespace lvtest {
namespace {

// Each test gets a fresh 32x16 RGB888 display, five initialised styles and one plain object on the
// active screen. bg() turns that object's resolved background colour into a 0xRRGGBB integer, so
// expectations read as hex literals.
class StyleCascade : public LvglTest {
protected:
    void SetUp() override {
        LvglTest::SetUp();
        display = std::make_unique<Display>(32, 16, LV_COLOR_FORMAT_RGB888);
        for(lv_style_t* s : {&a, &b, &focused, &pressed_focused, &scrollbar})
            lv_style_init(s);
        obj = lv_obj_create(lv_screen_active());
    }
    void TearDown() override {
        // The display is released first, then the styles are reset, and the base teardown runs
        // last, the reverse of SetUp.
        display.reset();
        for(lv_style_t* s : {&a, &b, &focused, &pressed_focused, &scrollbar})
            lv_style_reset(s);
        LvglTest::TearDown();
    }
    uint32_t bg(lv_part_t part = LV_PART_MAIN) {
        return lv_color_to_int(lv_obj_get_style_bg_color(obj, part));
    }

    std::unique_ptr<Display> display;
    // The styles are members, so each one outlives every object that holds it during a test; each
    // is initialised in SetUp and reset in TearDown.
    lv_style_t a, b, focused, pressed_focused, scrollbar;
    lv_obj_t* obj = nullptr;
};

TEST_F(StyleCascade, LaterStyleWinsAndLocalStyleWinsOverBoth) {
    lv_style_set_bg_color(&a, lv_color_hex(0x111111));
    lv_style_set_bg_color(&b, lv_color_hex(0x222222));
    lv_obj_add_style(obj, &a, 0);
    lv_obj_add_style(obj, &b, 0);
    EXPECT_EQ(bg(), 0x222222u);
    lv_obj_set_style_bg_color(obj, lv_color_hex(0x333333), 0);
    lv_obj_add_style(obj, &a, 0);  // added after the local style: still below it
    EXPECT_EQ(bg(), 0x333333u);
    // With the local value gone, the cascade falls back to the added styles. a, added again after
    // b, is now the newest and gives 0x111111.
    lv_obj_remove_local_style_prop(obj, LV_STYLE_BG_COLOR, 0);
    EXPECT_EQ(bg(), 0x111111u);
}

TEST_F(StyleCascade, TheStyleOfTheHighestMatchingStateWins) {
    lv_style_set_bg_color(&a, lv_color_hex(0x000001));
    lv_style_set_bg_color(&focused, lv_color_hex(0x000002));
    lv_style_set_bg_color(&pressed_focused, lv_color_hex(0x000003));
    lv_obj_add_style(obj, &focused, LV_STATE_FOCUSED);
    lv_obj_add_style(obj, &pressed_focused, LV_STATE_FOCUSED | LV_STATE_PRESSED);
    lv_obj_add_style(obj, &a, 0);  // newest, but for the default state only
    struct Case {
        lv_state_t state;
        uint32_t expected;
    };
    // PRESSED alone matches neither focused selector, so a gives 1. FOCUSED|CHECKED matches
    // focused but not FOCUSED|PRESSED, so it gives 2. Only FOCUSED|PRESSED matches all three, and
    // its most specific selector gives 3 even though a was added last.
    const Case cases[] = {
        {LV_STATE_DEFAULT, 1},
        {LV_STATE_FOCUSED, 2},
        {LV_STATE_PRESSED, 1},
        {LV_STATE_FOCUSED | LV_STATE_PRESSED, 3},
        {LV_STATE_FOCUSED | LV_STATE_CHECKED, 2},
    };
    for(const Case& c : cases) {
        // Every state is cleared first, so each case sets exactly its own state instead of adding
        // to the one before.
        lv_obj_remove_state(obj, LV_STATE_ANY);
        lv_obj_add_state(obj, c.state);
        EXPECT_EQ(bg(), c.expected) << "state " << c.state;
    }
}

TEST_F(StyleCascade, PartsAreStyledSeparately) {
    lv_style_set_bg_color(&scrollbar, lv_color_hex(0xABCDEF));
    lv_style_set_width(&scrollbar, 3);
    // The selector names the scrollbar part, so MAIN keeps the defaults checked below.
    lv_obj_add_style(obj, &scrollbar, LV_PART_SCROLLBAR);
    EXPECT_EQ(bg(LV_PART_SCROLLBAR), 0xABCDEFu);
    EXPECT_EQ(bg(LV_PART_MAIN), 0xFFFFFFu);  // LVGL's default background colour
    EXPECT_EQ(lv_obj_get_style_width(obj, LV_PART_SCROLLBAR), 3);
    EXPECT_EQ(lv_obj_get_style_width(obj, LV_PART_MAIN), LV_DPI_DEF);  // the class default
}

TEST_F(StyleCascade, TextPropertiesAreInheritedAndOthersAreNot) {
    lv_obj_set_style_text_color(obj, lv_color_hex(0x123456), 0);
    lv_obj_set_style_bg_opa(obj, LV_OPA_COVER, 0);
    lv_obj_set_style_pad_left(obj, 7, 0);
    lv_obj_t* label = lv_label_create(obj);
    EXPECT_EQ(lv_color_to_int(lv_obj_get_style_text_color(label, LV_PART_MAIN)), 0x123456u);
    // Background opacity and padding are not inherited: the label shows its own transparent and
    // zero values, not the parent's cover and 7.
    EXPECT_EQ(lv_obj_get_style_bg_opa(label, LV_PART_MAIN), LV_OPA_TRANSP);
    EXPECT_EQ(lv_obj_get_style_pad_left(label, LV_PART_MAIN), 0);
    // The parent's state decides what the child inherits.
    lv_obj_set_style_text_color(obj, lv_color_hex(0xFFFFFF), LV_STATE_FOCUSED);
    lv_obj_add_state(obj, LV_STATE_FOCUSED);
    EXPECT_EQ(lv_color_to_int(lv_obj_get_style_text_color(label, LV_PART_MAIN)), 0xFFFFFFu);
}

TEST_F(StyleCascade, RemovingAStyleBringsBackWhatItHid) {
    lv_style_set_radius(&a, 4);
    lv_style_set_radius(&b, 9);
    lv_obj_add_style(obj, &a, 0);
    lv_obj_add_style(obj, &b, LV_STATE_FOCUSED);
    lv_obj_add_state(obj, LV_STATE_FOCUSED);
    EXPECT_EQ(lv_obj_get_style_radius(obj, LV_PART_MAIN), 9);
    lv_obj_remove_style(obj, &b, LV_STATE_FOCUSED);
    EXPECT_EQ(lv_obj_get_style_radius(obj, LV_PART_MAIN), 4);
    // Removing all styles drops a along with every other style, so radius falls back to its
    // default of 0.
    lv_obj_remove_style_all(obj);
    EXPECT_EQ(lv_obj_get_style_radius(obj, LV_PART_MAIN), 0);
}

TEST_F(StyleCascade, ChangingASharedStyleIsSeenAfterReporting) {
    lv_style_set_pad_top(&a, 1);
    lv_obj_add_style(obj, &a, 0);
    // With no children, a content-sized height is just the top padding: 1 pixel now, 5 after the
    // change.
    lv_obj_set_size(obj, 10, LV_SIZE_CONTENT);
    lv_obj_update_layout(obj);
    EXPECT_EQ(lv_obj_get_height(obj), 1);
    lv_style_set_pad_top(&a, 5);
    // Setting a property on the shared style is not enough by itself. Reporting it refreshes the
    // objects that use a, and update_layout then recomputes the height.
    lv_obj_report_style_change(&a);
    lv_obj_update_layout(obj);
    EXPECT_EQ(lv_obj_get_height(obj), 5);
}

// Records the class name of each object a theme callback sees, in call order; the callbacks reach
// it through the theme's user_data.
struct Applied {
    std::vector<std::string> classes;
};

void record_apply(lv_theme_t* th, lv_obj_t* obj) {
    static_cast<Applied*>(th->user_data)->classes.push_back(lv_obj_get_class(obj)->name);
}

// Labels once took the plain object's theme styles first, as if LVGL marked
// them theme-inheritable; it does not.
TEST_F(StyleCascade, ThemesAreAppliedForTheExactClassOnly) {
    Applied applied;
    lv_theme_t theme{};
    theme.apply_cb = record_apply;
    theme.user_data = &applied;
    lv_display_set_theme(display->disp, &theme);
    // Cleared so that only the four creations below are counted.
    applied.classes.clear();
    lv_obj_create(obj);
    lv_label_create(obj);
    lv_image_create(obj);
    // item_class is declared in scenes.h; its object is recorded under its own name, "item".
    lv_obj_t* item = lv_obj_class_create_obj(&item_class, obj);
    lv_obj_class_init_obj(item);
    // There is one entry per object, each under its own class name; the label and image add no
    // entry for their base class "obj".
    EXPECT_EQ(applied.classes, (std::vector<std::string>{"obj", "label", "image", "item"}));
}

TEST_F(StyleCascade, AParentThemeAppliesBeforeItsChild) {
    Applied applied;
    lv_theme_t base{};
    base.apply_cb = [](lv_theme_t* th, lv_obj_t*) {
        static_cast<Applied*>(th->user_data)->classes.push_back("base");
    };
    base.user_data = &applied;
    lv_theme_t theme{};
    // This theme's own user_data stays null from the zeroing initialiser, so the callback reaches
    // Applied through its parent theme.
    theme.apply_cb = [](lv_theme_t* th, lv_obj_t*) {
        static_cast<Applied*>(th->parent->user_data)->classes.push_back("own");
    };
    // The parent link is set before the theme is installed, so the first object created already
    // sees both themes.
    lv_theme_set_parent(&theme, &base);
    lv_display_set_theme(display->disp, &theme);
    applied.classes.clear();
    lv_obj_create(obj);
    EXPECT_EQ(applied.classes, (std::vector<std::string>{"base", "own"}));
}

}  // namespace
}  // namespace lvtest
