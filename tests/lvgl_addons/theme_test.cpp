// The front and back themes as objects on the two displays see them: the
// styles each class gets by its exact class, the themes' fonts, what a text
// draws in, and the values of every style the widgets build on.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "gui_theme.h"
#include "gui_theme_styles.h"
#include "lvgl_env.h"
#include "lvgl_fonts.h"
#include "services/gui/modules/widget.h"
#include "test_runtime.h"

namespace {

// Builds a front display (72x16, RGB888) and a back display (160x80, L8), each given its GUI
// theme, and checks what objects resolve to through LVGL's style getters. The objects are the
// first screen, new screens, plain objects, bars, the widget class and two classes derived from
// it. Other tests cover each theme's three fonts, how init binds a theme to a display, the bytes a
// label renders, and that every style in the two style sets holds exactly its listed properties.
// Cases are tables walked in a loop. Values of every kind are compared as int64, with colours as
// 0xRRGGBB and fonts as addresses.
enum class Disp { Front, Back };

// Gives the display's word for failure messages.
const char* name_of(Disp d) {
    return d == Disp::Front ? "front" : "back";
}

// Derived from the widget class without a row in either theme's table.
const lv_obj_class_t plain_derived_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "derived",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = LV_OBJ_CLASS_EDITABLE_INHERIT,
    .group_def = LV_OBJ_CLASS_GROUP_DEF_INHERIT,
    .instance_size = sizeof(Widget),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

// The same, but taking its base classes' theme styles (as the widget label
// will).
const lv_obj_class_t inheriting_derived_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "inheriting",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = LV_OBJ_CLASS_EDITABLE_INHERIT,
    .group_def = LV_OBJ_CLASS_GROUP_DEF_INHERIT,
    .instance_size = sizeof(Widget),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_TRUE,
};

// Creation takes two steps, as LVGL's own create functions do. The first only allocates the
// object. lv_obj_class_init_obj then runs the constructors and applies the display's theme, so an
// object left uninitialized would carry no theme styles.
lv_obj_t* create(const lv_obj_class_t* class_p, lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(class_p, parent);
    lv_obj_class_init_obj(obj);
    return obj;
}

// The font pointer becomes an integer so fonts share the int64 tables with colours and sizes; a
// null font gives 0.
int64_t font_value(const lv_font_t* font) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(font));
}

// Both displays, each with its theme, as the GUI sets them up.
class GuiThemes : public lvtest::LvglTest {
protected:
    // The styles live for ever: built before the heap check takes its first
    // count, they are not a test's leak.
    static void SetUpTestSuite() {
        gui_theme_front_styles();
        gui_theme_back_styles();
    }

    void SetUp() override {
        LvglTest::SetUp();
        // The front buffer holds three bytes a pixel and the back buffer one; the pixel test reads
        // the raw bytes of either.
        front_ = std::make_unique<lvtest::Display>(72, 16, LV_COLOR_FORMAT_RGB888);
        back_ = std::make_unique<lvtest::Display>(160, 80, LV_COLOR_FORMAT_L8);
        // The theme is set only after each display has made its first screen, which is what the
        // FirstScreen cases look at.
        lv_display_set_theme(front_->disp, gui_theme_front_init(front_->disp));
        lv_display_set_theme(back_->disp, gui_theme_back_init(back_->disp));
    }

    void TearDown() override {
        front_.reset();
        back_.reset();
        LvglTest::TearDown();
    }

    // Tables name a display by Disp; this maps it to the fixture's display, and screen to that
    // display's active screen.
    lvtest::Display& display(Disp d) { return d == Disp::Front ? *front_ : *back_; }
    lv_obj_t* screen(Disp d) { return lv_display_get_screen_active(display(d).disp); }

    std::unique_ptr<lvtest::Display> front_;
    std::unique_ptr<lvtest::Display> back_;
};

// The loop in the class test switches on Kind to decide how each case creates its object.
enum class Kind {
    FirstScreen,  // the display's own screen, made before the theme was set
    NewScreen,
    Plain,
    Bar,
    Widget,
    DerivedWidget,
    InheritingWidget,
};

// name labels failures; read fetches one style property of a part, widened to int64, so one table
// can hold colours, opacities, fonts and widths.
struct Reader {
    const char* name;
    int64_t (*read)(lv_obj_t* obj, lv_part_t part);
};

// lv_color_to_int packs the colour as 0xRRGGBB, so white reads as 0xFFFFFF.
const Reader kTextColor{"text colour", [](lv_obj_t* o, lv_part_t p) -> int64_t {
                            return lv_color_to_int(lv_obj_get_style_text_color(o, p));
                        }};
const Reader kTextOpa{"text opacity", [](lv_obj_t* o, lv_part_t p) -> int64_t {
                          return lv_obj_get_style_text_opa(o, p);
                      }};
const Reader kTextFont{"text font", [](lv_obj_t* o, lv_part_t p) -> int64_t {
                           return font_value(lv_obj_get_style_text_font(o, p));
                       }};
const Reader kBgColor{"background colour", [](lv_obj_t* o, lv_part_t p) -> int64_t {
                          return lv_color_to_int(lv_obj_get_style_bg_color(o, p));
                      }};
const Reader kBgOpa{"background opacity", [](lv_obj_t* o, lv_part_t p) -> int64_t {
                        return lv_obj_get_style_bg_opa(o, p);
                    }};
// The scroll-bar cases read this width: 0 on the front and 3 on the back.
const Reader kWidth{
    "width", [](lv_obj_t* o, lv_part_t p) -> int64_t { return lv_obj_get_style_width(o, p); }};

TEST_F(GuiThemes, EachClassResolvesItsThemesStylesOnItsDisplay) {
    struct Case {
        Disp disp;
        Kind kind;
        lv_part_t part;
        const Reader& reader;
        int64_t expected;
    };
    // Fonts are compared by address, so the expected values come from the font objects themselves.
    const int64_t tiny5 = font_value(&lv_font_tiny5_8);
    const int64_t cubic = font_value(&lv_font_cubic_12);
    // Each row is read on a fresh object. For example, a plain object on the back reads text
    // colour 0xAAAAAA and font cubic_12, while the same class on the front reads 0x666666 and
    // tiny5_8.
    const Case cases[] = {
        // Screens: opaque black, with each display's scroll bar.
        {Disp::Front, Kind::FirstScreen, LV_PART_MAIN, kBgOpa, LV_OPA_COVER},
        {Disp::Front, Kind::FirstScreen, LV_PART_MAIN, kBgColor, 0x000000},
        {Disp::Front, Kind::NewScreen, LV_PART_MAIN, kBgOpa, LV_OPA_COVER},
        {Disp::Front, Kind::NewScreen, LV_PART_MAIN, kBgColor, 0x000000},
        {Disp::Front, Kind::NewScreen, LV_PART_SCROLLBAR, kWidth, 0},
        {Disp::Front, Kind::NewScreen, LV_PART_SCROLLBAR, kBgColor, 0xFFFFFF},
        {Disp::Back, Kind::FirstScreen, LV_PART_MAIN, kBgOpa, LV_OPA_COVER},
        {Disp::Back, Kind::NewScreen, LV_PART_MAIN, kBgOpa, LV_OPA_COVER},
        {Disp::Back, Kind::NewScreen, LV_PART_MAIN, kBgColor, 0x000000},
        {Disp::Back, Kind::NewScreen, LV_PART_SCROLLBAR, kWidth, 3},
        {Disp::Back, Kind::NewScreen, LV_PART_SCROLLBAR, kBgOpa, LV_OPA_COVER},
        // A screen is not a plain object: no text styles.
        {Disp::Back, Kind::NewScreen, LV_PART_MAIN, kTextFont, 0},
        // Plain objects: the normal text, a scroll bar, no background.
        {Disp::Front, Kind::Plain, LV_PART_MAIN, kTextColor, 0x666666},
        {Disp::Front, Kind::Plain, LV_PART_MAIN, kTextOpa, LV_OPA_COVER},
        {Disp::Front, Kind::Plain, LV_PART_MAIN, kTextFont, tiny5},
        {Disp::Front, Kind::Plain, LV_PART_MAIN, kBgOpa, LV_OPA_TRANSP},
        {Disp::Front, Kind::Plain, LV_PART_SCROLLBAR, kWidth, 0},
        {Disp::Front, Kind::Plain, LV_PART_SCROLLBAR, kBgOpa, LV_OPA_COVER},
        {Disp::Back, Kind::Plain, LV_PART_MAIN, kTextColor, 0xAAAAAA},
        {Disp::Back, Kind::Plain, LV_PART_MAIN, kTextOpa, LV_OPA_COVER},
        {Disp::Back, Kind::Plain, LV_PART_MAIN, kTextFont, cubic},
        {Disp::Back, Kind::Plain, LV_PART_MAIN, kBgOpa, LV_OPA_TRANSP},
        {Disp::Back, Kind::Plain, LV_PART_SCROLLBAR, kWidth, 3},
        {Disp::Back, Kind::Plain, LV_PART_SCROLLBAR, kBgColor, 0xFFFFFF},
        // Bars: normal, a white indicator, no scroll-bar style of their own.
        {Disp::Front, Kind::Bar, LV_PART_MAIN, kTextColor, 0x666666},
        {Disp::Front, Kind::Bar, LV_PART_INDICATOR, kTextColor, 0xFFFFFF},
        {Disp::Front, Kind::Bar, LV_PART_INDICATOR, kTextOpa, LV_OPA_COVER},
        {Disp::Back, Kind::Bar, LV_PART_MAIN, kTextColor, 0xAAAAAA},
        {Disp::Back, Kind::Bar, LV_PART_MAIN, kTextFont, cubic},
        {Disp::Back, Kind::Bar, LV_PART_INDICATOR, kTextColor, 0xFFFFFF},
        {Disp::Back, Kind::Bar, LV_PART_SCROLLBAR, kWidth, 0},
        // Widgets: normal only.
        {Disp::Front, Kind::Widget, LV_PART_MAIN, kTextColor, 0x666666},
        {Disp::Front, Kind::Widget, LV_PART_MAIN, kTextFont, tiny5},
        {Disp::Back, Kind::Widget, LV_PART_MAIN, kTextColor, 0xAAAAAA},
        {Disp::Back, Kind::Widget, LV_PART_MAIN, kTextFont, cubic},
        {Disp::Back, Kind::Widget, LV_PART_SCROLLBAR, kWidth, 0},
        // The exact class decides: a derived class without a row gets
        // nothing (LVGL's black, no font) ...
        {Disp::Front, Kind::DerivedWidget, LV_PART_MAIN, kTextColor, 0x000000},
        {Disp::Front, Kind::DerivedWidget, LV_PART_MAIN, kTextFont, 0},
        {Disp::Back, Kind::DerivedWidget, LV_PART_MAIN, kTextColor, 0x000000},
        {Disp::Back, Kind::DerivedWidget, LV_PART_MAIN, kTextFont, 0},
        // ... unless it inherits its base classes' theme styles.
        {Disp::Front, Kind::InheritingWidget, LV_PART_MAIN, kTextColor, 0x666666},
        {Disp::Back, Kind::InheritingWidget, LV_PART_MAIN, kTextFont, cubic},
    };
    for(const Case& c : cases) {
        lv_obj_t* obj = nullptr;
        switch(c.kind) {
        case Kind::FirstScreen:
            obj = screen(c.disp);
            break;
        case Kind::NewScreen:
            // lv_obj_create with no parent makes a screen on the default display, so the case's
            // display is made default first.
            lv_display_set_default(display(c.disp).disp);
            obj = lv_obj_create(nullptr);
            break;
        case Kind::Plain:
            // The object is made on the case's display's screen, so that display's theme is the
            // one applied.
            obj = lv_obj_create(screen(c.disp));
            break;
        case Kind::Bar:
            obj = lv_bar_create(screen(c.disp));
            break;
        case Kind::Widget:
            obj = create(&widget_lvgl_class, screen(c.disp));
            break;
        case Kind::DerivedWidget:
            obj = create(&plain_derived_class, screen(c.disp));
            break;
        case Kind::InheritingWidget:
            obj = create(&inheriting_derived_class, screen(c.disp));
            break;
        }
        // The message names the display, the class from LVGL itself, the part in hex and the
        // property, so a failing row can be found without its index.
        EXPECT_EQ(c.reader.read(obj, c.part), c.expected)
            << name_of(c.disp) << " display, class " << lv_obj_get_class(obj)->name << ", part 0x"
            << std::hex << c.part << ": " << c.reader.name;
        // The active screen belongs to the display and stays; every other object, new screens
        // included, is deleted so cases do not pile up.
        if(obj != screen(c.disp)) lv_obj_delete(obj);
    }
}

// The theme's small, normal and large fonts must come back for an object on each display; on the
// back, normal and large are the same font.
TEST_F(GuiThemes, EachDisplayOffersItsThemesFonts) {
    struct Case {
        Disp disp;
        const lv_font_t* small;
        const lv_font_t* normal;
        const lv_font_t* large;
    };
    const Case cases[] = {
        {Disp::Front, &lv_font_tiny_6, &lv_font_tiny5_8, &lv_font_ark_numerals_regular_10},
        {Disp::Back, &lv_font_tiny5_8, &lv_font_cubic_12, &lv_font_cubic_12},
    };
    for(const Case& c : cases) {
        // The theme font getters find the theme through the object's display, so the object is
        // made on that display.
        lv_obj_t* obj = lv_obj_create(screen(c.disp));
        EXPECT_EQ(lv_theme_get_font_small(obj), c.small) << name_of(c.disp);
        EXPECT_EQ(lv_theme_get_font_normal(obj), c.normal) << name_of(c.disp);
        EXPECT_EQ(lv_theme_get_font_large(obj), c.large) << name_of(c.disp);
    }
}

// Each side has one theme object, and init rebinds it to the display it was last given. Front init
// with back's display and then with front's display returns the same pointer, now bound to front.
// Back init returns a different pointer, bound to back.
TEST_F(GuiThemes, InitReturnsTheSameThemeBoundToTheLatestDisplay) {
    lv_theme_t* front = gui_theme_front_init(back_->disp);
    EXPECT_EQ(front, gui_theme_front_init(front_->disp));
    EXPECT_EQ(front->disp, front_->disp);
    EXPECT_NE(front, gui_theme_back_init(back_->disp));
    EXPECT_EQ(gui_theme_back_init(back_->disp)->disp, back_->disp);
}

TEST_F(GuiThemes, InitWithoutDisplayStopsTheSystem) {
    // Both inits check their display first; a null one must stop the system through tovi_check.
    EXPECT_CRASH(gui_theme_front_init(nullptr), "tovi_check failed");
    EXPECT_CRASH(gui_theme_back_init(nullptr), "tovi_check failed");
}

// A label has no row: it draws in its plain parent's text colour and font.
TEST_F(GuiThemes, TextOnAPlainObjectDrawsInTheNormalColourOnBlack) {
    struct Case {
        Disp disp;
        uint8_t level;  // every channel of the drawn text
    };
    // The levels match the normal text colours: 0x666666 on the front, 0xAAAAAA on the back.
    const Case cases[] = {{Disp::Front, 0x66}, {Disp::Back, 0xAA}};
    for(const Case& c : cases) {
        lv_obj_t* box = lv_obj_create(screen(c.disp));
        // A 40x14 box fits inside both displays, the smaller being 72x16.
        lv_obj_set_size(box, 40, 14);
        lv_label_set_text(lv_label_create(box), "W8");
        // The display is refreshed at once, so buf holds the drawn frame before it is read.
        lv_refr_now(display(c.disp).disp);
        const std::vector<uint8_t>& pixels = display(c.disp).buf;
        std::set<uint8_t> levels(pixels.begin(), pixels.end());
        // Only two distinct byte values may appear: 0x00 from the black screen and the text level.
        // Any blended edge would add a third value and fail.
        EXPECT_EQ(levels, (std::set<uint8_t>{0x00, c.level})) << name_of(c.disp);
    }
}

// What a style sets, by property; colours as 0xRRGGBB, fonts as addresses.
struct PropValue {
    lv_style_prop_t prop;
    int64_t value;
};

struct StyleCase {
    const char* name;
    const lv_style_t* style;
    std::vector<PropValue> props;
};

// Colour properties are packed to 0xRRGGBB and the text font becomes its address. Every other
// property is read as its number, so a colour property missing from this switch would be compared
// by its raw num field.
int64_t value_of(lv_style_prop_t prop, lv_style_value_t v) {
    switch(prop) {
    case LV_STYLE_BG_COLOR:
    case LV_STYLE_BG_GRAD_COLOR:
    case LV_STYLE_BORDER_COLOR:
    case LV_STYLE_IMAGE_RECOLOR:
    case LV_STYLE_TEXT_COLOR:
        return lv_color_to_int(v.color);
    case LV_STYLE_TEXT_FONT:
        return font_value(static_cast<const lv_font_t*>(v.ptr));
    default:
        return v.num;
    }
}

// Each style sets exactly the listed properties to the listed values.
void expect_styles(const std::vector<StyleCase>& cases) {
    for(const StyleCase& c : cases) {
        std::set<lv_style_prop_t> expected;
        for(const PropValue& p : c.props) {
            expected.insert(p.prop);
            lv_style_value_t v{};
            ASSERT_EQ(lv_style_get_prop(c.style, p.prop, &v), LV_STYLE_RES_FOUND)
                << c.name << " property " << int(p.prop);
            EXPECT_EQ(value_of(p.prop, v), p.value) << c.name << " property " << int(p.prop);
        }
        // The scan starts at 1, because id 0 is LVGL's invalid property.
        for(int prop = 1; prop < LV_STYLE_PROP_LAST; prop++) {
            lv_style_value_t v{};
            auto id = static_cast<lv_style_prop_t>(prop);
            if(lv_style_get_prop(c.style, id, &v) == LV_STYLE_RES_FOUND) {
                EXPECT_TRUE(expected.count(id)) << c.name << " sets property " << prop;
            }
        }
    }
}

TEST_F(GuiThemes, FrontStylesHoldTheirValues) {
    // The style set is the one SetUpTestSuite already built, so no new styles are made here.
    const GuiThemeFrontStyles& s = *gui_theme_front_styles();
    // ark_regular_10 serves both app_title_card and slider_view_text_container, so the two rows
    // share one value.
    const int64_t ark10 = font_value(&lv_font_ark_regular_10);
    expect_styles({
        {"screen", &s.screen, {{LV_STYLE_BG_OPA, 255}, {LV_STYLE_BG_COLOR, 0x000000}}},
        {"normal",
         &s.normal,
         {{LV_STYLE_TEXT_OPA, 255},
          {LV_STYLE_TEXT_COLOR, 0x666666},
          {LV_STYLE_TEXT_FONT, font_value(&lv_font_tiny5_8)}}},
        {"focused", &s.focused, {{LV_STYLE_TEXT_OPA, 255}, {LV_STYLE_TEXT_COLOR, 0xFFFFFF}}},
        {"disabled", &s.disabled, {{LV_STYLE_TEXT_OPA, 127}, {LV_STYLE_IMAGE_OPA, 127}}},
        {"transparent",
         &s.transparent,
         {{LV_STYLE_BG_OPA, 0}, {LV_STYLE_TEXT_OPA, 0}, {LV_STYLE_IMAGE_OPA, 0}}},
        {"scrollbar",
         &s.scrollbar,
         {{LV_STYLE_BG_OPA, 255}, {LV_STYLE_BG_COLOR, 0xFFFFFF}, {LV_STYLE_WIDTH, 0}}},
        {"menu_item",
         &s.menu_item,
         {{LV_STYLE_PAD_TOP, 0},
          {LV_STYLE_PAD_BOTTOM, 0},
          {LV_STYLE_PAD_LEFT, 0},
          {LV_STYLE_PAD_RIGHT, 0}}},
        {"menu_icon", &s.menu_icon, {{LV_STYLE_IMAGE_OPA, 255}}},
        {"menu_sublabel", &s.menu_sublabel, {{LV_STYLE_MAX_WIDTH, 26}}},
        {"menu_arrow", &s.menu_arrow, {{LV_STYLE_PAD_LEFT, 1}}},
        {"submenu", &s.submenu, {{LV_STYLE_PAD_ROW, 1}}},
        {"submenu_cursor", &s.submenu_cursor, {{LV_STYLE_PAD_LEFT, 2}, {LV_STYLE_PAD_RIGHT, 1}}},
        {"var_item_editor", &s.var_item_editor, {{LV_STYLE_PAD_COLUMN, 2}}},
        {"timer_label", &s.timer_label, {{LV_STYLE_PAD_ROW, 1}, {LV_STYLE_TEXT_COLOR, 0xFFFFFF}}},
        {"margin_right", &s.margin_right, {{LV_STYLE_MARGIN_RIGHT, 2}}},
        {"app_title_card",
         &s.app_title_card,
         {{LV_STYLE_PAD_COLUMN, 2}, {LV_STYLE_TEXT_FONT, ark10}}},
        {"slider_view",
         &s.slider_view,
         {{LV_STYLE_PAD_TOP, 1},
          {LV_STYLE_PAD_BOTTOM, 1},
          {LV_STYLE_PAD_LEFT, 1},
          {LV_STYLE_PAD_RIGHT, 1}}},
        {"slider_view_image",
         &s.slider_view_image,
         {{LV_STYLE_ALIGN, LV_ALIGN_LEFT_MID},
          {LV_STYLE_TRANSLATE_X, 1},
          {LV_STYLE_TRANSLATE_Y, -1}}},
        {"slider_view_text_container",
         &s.slider_view_text_container,
         {{LV_STYLE_PAD_COLUMN, 3},
          {LV_STYLE_ALIGN, LV_ALIGN_RIGHT_MID},
          {LV_STYLE_TRANSLATE_X, -1},
          {LV_STYLE_TEXT_FONT, ark10}}},
    });
}

TEST_F(GuiThemes, BackStylesHoldTheirValues) {
    // The back set has styles the front lacks, such as inverted, menu, timer_card and
    // slider_view_bar, and each must hold exactly its own list.
    const GuiThemeBackStyles& s = *gui_theme_back_styles();
    const int64_t cubic = font_value(&lv_font_cubic_12);
    // submenu_item and var_item must both hold exactly this box. menu_item lists the same padding
    // and radius without the column pad, so a column pad on menu_item would fail the
    // extra-property scan.
    const std::vector<PropValue> item_box = {{LV_STYLE_PAD_LEFT, 4},   {LV_STYLE_PAD_RIGHT, 4},
                                             {LV_STYLE_PAD_TOP, 4},    {LV_STYLE_PAD_BOTTOM, 3},
                                             {LV_STYLE_PAD_COLUMN, 3}, {LV_STYLE_RADIUS, 4}};
    expect_styles({
        {"screen", &s.screen, {{LV_STYLE_BG_OPA, 255}, {LV_STYLE_BG_COLOR, 0x000000}}},
        {"normal",
         &s.normal,
         {{LV_STYLE_TEXT_OPA, 255}, {LV_STYLE_TEXT_COLOR, 0xAAAAAA}, {LV_STYLE_TEXT_FONT, cubic}}},
        {"focused", &s.focused, {{LV_STYLE_TEXT_OPA, 255}, {LV_STYLE_TEXT_COLOR, 0xFFFFFF}}},
        {"disabled", &s.disabled, {{LV_STYLE_TEXT_OPA, 255}, {LV_STYLE_TEXT_COLOR, 0x444444}}},
        {"inverted",
         &s.inverted,
         {{LV_STYLE_BG_OPA, 255},
          {LV_STYLE_BG_COLOR, 0xFFFFFF},
          {LV_STYLE_TEXT_OPA, 255},
          {LV_STYLE_TEXT_COLOR, 0x000000},
          {LV_STYLE_IMAGE_RECOLOR, 0x000000}}},
        {"transparent", &s.transparent, {{LV_STYLE_BG_OPA, 0}, {LV_STYLE_TEXT_OPA, 0}}},
        {"scrollbar",
         &s.scrollbar,
         {{LV_STYLE_BG_OPA, 255}, {LV_STYLE_BG_COLOR, 0xFFFFFF}, {LV_STYLE_WIDTH, 3}}},
        {"menu",
         &s.menu,
         {{LV_STYLE_PAD_LEFT, 2},
          {LV_STYLE_PAD_TOP, 2},
          {LV_STYLE_PAD_RIGHT, 8},
          {LV_STYLE_PAD_ROW, 2}}},
        {"menu_item",
         &s.menu_item,
         {{LV_STYLE_PAD_LEFT, 4},
          {LV_STYLE_PAD_RIGHT, 4},
          {LV_STYLE_PAD_TOP, 4},
          {LV_STYLE_PAD_BOTTOM, 3},
          {LV_STYLE_RADIUS, 4}}},
        {"menu_icon",
         &s.menu_icon,
         {{LV_STYLE_MARGIN_RIGHT, 6},
          {LV_STYLE_IMAGE_RECOLOR, 0xAAAAAA},
          {LV_STYLE_IMAGE_RECOLOR_OPA, 255}}},
        {"menu_arrow",
         &s.menu_arrow,
         {{LV_STYLE_PAD_TOP, 2},
          {LV_STYLE_PAD_LEFT, 2},
          {LV_STYLE_TEXT_FONT, font_value(&lv_font_tiny5_8)}}},
        {"submenu_item", &s.submenu_item, item_box},
        {"var_item", &s.var_item, item_box},
        {"submenu_cursor", &s.submenu_cursor, {{LV_STYLE_WIDTH, 0}, {LV_STYLE_MARGIN_RIGHT, -3}}},
        {"var_item_editor",
         &s.var_item_editor,
         {{LV_STYLE_PAD_COLUMN, 4},
          {LV_STYLE_MARGIN_LEFT, -4},
          {LV_STYLE_MARGIN_RIGHT, -4},
          {LV_STYLE_MARGIN_TOP, -4},
          {LV_STYLE_MARGIN_BOTTOM, -3}}},
        {"timer_card",
         &s.timer_card,
         {{LV_STYLE_BG_OPA, 255},
          {LV_STYLE_BG_COLOR, 0xFFFFFF},
          {LV_STYLE_PAD_ROW, 8},
          {LV_STYLE_PAD_TOP, 4},
          {LV_STYLE_PAD_BOTTOM, 4},
          {LV_STYLE_TRANSLATE_Y, 2},
          {LV_STYLE_RADIUS, 4}}},
        {"app_title_card",
         &s.app_title_card,
         {{LV_STYLE_PAD_COLUMN, 6}, {LV_STYLE_TEXT_FONT, font_value(&lv_font_ark_regular_20)}}},
        {"app_title_card_label", &s.app_title_card_label, {{LV_STYLE_TRANSLATE_Y, 2}}},
        {"slider_view",
         &s.slider_view,
         {{LV_STYLE_MARGIN_RIGHT, 4},
          {LV_STYLE_PAD_ROW, 6},
          {LV_STYLE_LAYOUT, LV_LAYOUT_FLEX},
          {LV_STYLE_FLEX_FLOW, LV_FLEX_FLOW_COLUMN_REVERSE},
          {LV_STYLE_FLEX_MAIN_PLACE, LV_FLEX_ALIGN_START},
          {LV_STYLE_FLEX_CROSS_PLACE, LV_FLEX_ALIGN_CENTER}}},
        {"slider_view_bar",
         &s.slider_view_bar,
         {{LV_STYLE_MARGIN_LEFT, 4},
          {LV_STYLE_MARGIN_RIGHT, 4},
          {LV_STYLE_MARGIN_TOP, -2},
          {LV_STYLE_RADIUS, 4},
          {LV_STYLE_HEIGHT, 12},
          {LV_STYLE_BG_OPA, 255},
          {LV_STYLE_BG_COLOR, 0x444444}}},
        {"slider_view_text_container",
         &s.slider_view_text_container,
         {{LV_STYLE_PAD_COLUMN, 3}, {LV_STYLE_TEXT_FONT, cubic}}},
    });
}

}  // namespace
