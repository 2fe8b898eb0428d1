/*
 * Builds the LVGL styles of the two displays: each of two structs fills a GuiThemeFrontStyles or
 * GuiThemeBackStyles in its constructor, and each of the two extern "C" getters keeps one such
 * struct in a function-local static. The first call to a getter builds that set, and later calls
 * return the same pointer into it. Each style is passed through init before any setter touches it.
 * A style carries only the properties set on it here, so every other property is left to whatever
 * else the object's part has.
 */
#include "gui_theme_styles.h"

#include <initializer_list>

#include "lvgl_fonts.h"

namespace {

// Initialises the style in place and hands back its address, so one expression can both prepare a
// style and feed it to a setter; every lv_style_t must go through this once before any
// lv_style_set_* call on it.
lv_style_t* init(lv_style_t& style) {
    lv_style_init(&style);
    return &style;
}

// Full opacity is set along with the colour, so the colour shows even where the part's own
// background would otherwise be transparent.
void set_opaque_background(lv_style_t* style, lv_color_t color) {
    lv_style_set_bg_opa(style, LV_OPA_COVER);
    lv_style_set_bg_color(style, color);
}

void set_opaque_text(lv_style_t* style, lv_color_t color) {
    lv_style_set_text_opa(style, LV_OPA_COVER);
    lv_style_set_text_color(style, color);
}

// The front matrix: grey text that turns white on focus, fonts of 5 to 8
// pixels, no scroll bar.
struct FrontStyles {
    FrontStyles() {
        set_opaque_background(init(s.screen), lv_color_black());

        lv_style_t* st = init(s.normal);
        set_opaque_text(st, lv_color_hex(0x666666));
        lv_style_set_text_font(st, &lv_font_tiny5_8);

        set_opaque_text(init(s.focused), lv_color_white());

        st = init(s.disabled);
        // 127 is about half of LV_OPA_COVER (255), so disabled text and images show at roughly
        // half strength.
        lv_style_set_text_opa(st, 127);
        lv_style_set_image_opa(st, 127);

        st = init(s.transparent);
        lv_style_set_bg_opa(st, LV_OPA_TRANSP);
        lv_style_set_text_opa(st, LV_OPA_TRANSP);
        lv_style_set_image_opa(st, LV_OPA_TRANSP);

        st = init(s.scrollbar);
        set_opaque_background(st, lv_color_white());
        // A width of 0 keeps the scroll bar from being drawn at all, whatever its colour.
        lv_style_set_width(st, 0);

        lv_style_set_pad_all(init(s.menu_item), 0);
        lv_style_set_image_opa(init(s.menu_icon), LV_OPA_COVER);
        lv_style_set_max_width(init(s.menu_sublabel), 26);
        lv_style_set_pad_left(init(s.menu_arrow), 1);
        lv_style_set_pad_row(init(s.submenu), 1);

        st = init(s.submenu_cursor);
        lv_style_set_pad_left(st, 2);
        lv_style_set_pad_right(st, 1);

        lv_style_set_pad_column(init(s.var_item_editor), 2);

        st = init(s.timer_label);
        lv_style_set_pad_row(st, 1);
        lv_style_set_text_color(st, lv_color_white());

        lv_style_set_margin_right(init(s.margin_right), 2);

        st = init(s.app_title_card);
        lv_style_set_pad_column(st, 2);
        lv_style_set_text_font(st, &lv_font_ark_regular_10);

        lv_style_set_pad_all(init(s.slider_view), 1);

        // The image is anchored to the left middle of its parent and nudged 1 pixel right and 1
        // pixel up from there.
        st = init(s.slider_view_image);
        lv_style_set_align(st, LV_ALIGN_LEFT_MID);
        lv_style_set_translate_x(st, 1);
        lv_style_set_translate_y(st, -1);

        st = init(s.slider_view_text_container);
        lv_style_set_pad_column(st, 3);
        lv_style_set_align(st, LV_ALIGN_RIGHT_MID);
        lv_style_set_translate_x(st, -1);
        lv_style_set_text_font(st, &lv_font_ark_regular_10);
    }
    // Copying is deleted, so the static instance in the getter is the only one and the pointer it
    // hands out is the only way to these styles.
    FrontStyles(const FrontStyles&) = delete;
    FrontStyles& operator=(const FrontStyles&) = delete;

    // Value-initialised before the constructor body runs init on each member that it sets.
    GuiThemeFrontStyles s{};
};

// The back panel: grey text, focused items drawn inverted (black on a white
// rounded box), a 3-pixel scroll bar.
struct BackStyles {
    BackStyles() {
        set_opaque_background(init(s.screen), lv_color_black());

        lv_style_t* st = init(s.normal);
        set_opaque_text(st, lv_color_hex(0xAAAAAA));
        lv_style_set_text_font(st, &lv_font_cubic_12);

        set_opaque_text(init(s.focused), lv_color_white());
        set_opaque_text(init(s.disabled), lv_color_hex(0x444444));

        st = init(s.inverted);
        set_opaque_background(st, lv_color_white());
        set_opaque_text(st, lv_color_black());
        lv_style_set_image_recolor(st, lv_color_black());

        st = init(s.transparent);
        lv_style_set_bg_opa(st, LV_OPA_TRANSP);
        lv_style_set_text_opa(st, LV_OPA_TRANSP);

        st = init(s.scrollbar);
        set_opaque_background(st, lv_color_white());
        lv_style_set_width(st, 3);

        st = init(s.menu);
        lv_style_set_pad_left(st, 2);
        lv_style_set_pad_top(st, 2);
        lv_style_set_pad_right(st, 8);
        lv_style_set_pad_row(st, 2);

        st = init(s.menu_item);
        set_item_box(st);

        st = init(s.menu_icon);
        lv_style_set_margin_right(st, 6);
        lv_style_set_image_recolor(st, lv_color_hex(0xAAAAAA));
        lv_style_set_image_recolor_opa(st, LV_OPA_COVER);

        st = init(s.menu_arrow);
        lv_style_set_pad_top(st, 2);
        lv_style_set_pad_left(st, 2);
        lv_style_set_text_font(st, &lv_font_tiny5_8);

        // init runs on both styles as the list is built, then each gets the same item box plus a
        // 3-pixel gap between its children.
        for(lv_style_t* item : {init(s.submenu_item), init(s.var_item)}) {
            set_item_box(item);
            lv_style_set_pad_column(item, 3);
        }

        // A zero-width cursor with a right margin of -3 pulls whatever follows it 3 pixels closer.
        st = init(s.submenu_cursor);
        lv_style_set_width(st, 0);
        lv_style_set_margin_right(st, -3);

        // The editor's negative margins cancel the item box's padding, so
        // that its inverted box covers the whole item.
        st = init(s.var_item_editor);
        lv_style_set_pad_column(st, 4);
        lv_style_set_margin_hor(st, -4);
        lv_style_set_margin_top(st, -4);
        lv_style_set_margin_bottom(st, -3);

        st = init(s.timer_card);
        set_opaque_background(st, lv_color_white());
        lv_style_set_pad_row(st, 8);
        lv_style_set_pad_ver(st, 4);
        lv_style_set_translate_y(st, 2);
        lv_style_set_radius(st, 4);

        st = init(s.app_title_card);
        lv_style_set_pad_column(st, 6);
        lv_style_set_text_font(st, &lv_font_ark_regular_20);

        lv_style_set_translate_y(init(s.app_title_card_label), 2);

        st = init(s.slider_view);
        lv_style_set_margin_right(st, 4);
        lv_style_set_pad_row(st, 6);
        lv_style_set_layout(st, LV_LAYOUT_FLEX);
        // Column-reverse flow stacks the children from the bottom up, so the first child sits
        // lowest.
        lv_style_set_flex_flow(st, LV_FLEX_FLOW_COLUMN_REVERSE);
        lv_style_set_flex_main_place(st, LV_FLEX_ALIGN_START);
        lv_style_set_flex_cross_place(st, LV_FLEX_ALIGN_CENTER);

        st = init(s.slider_view_bar);
        lv_style_set_margin_hor(st, 4);
        // The negative top margin pulls the bar 2 pixels into the row gap above it.
        lv_style_set_margin_top(st, -2);
        lv_style_set_radius(st, 4);
        lv_style_set_height(st, 12);
        set_opaque_background(st, lv_color_hex(0x444444));

        st = init(s.slider_view_text_container);
        lv_style_set_pad_column(st, 3);
        lv_style_set_text_font(st, &lv_font_cubic_12);
    }
    BackStyles(const BackStyles&) = delete;
    BackStyles& operator=(const BackStyles&) = delete;

    // The rounded box of a list item: 4 pixels around the text, 3 below.
    static void set_item_box(lv_style_t* style) {
        lv_style_set_pad_hor(style, 4);
        lv_style_set_pad_top(style, 4);
        lv_style_set_pad_bottom(style, 3);
        lv_style_set_radius(style, 4);
    }

    GuiThemeBackStyles s{};
};

}  // namespace

extern "C" {

const GuiThemeFrontStyles* gui_theme_front_styles(void) {
    // Never reset (the destructor is trivial): objects keep pointers to them.
    static const FrontStyles styles;
    return &styles.s;
}

// Built on the first call and never reset, so the returned pointer stays valid for the rest of the
// program.
const GuiThemeBackStyles* gui_theme_back_styles(void) {
    static const BackStyles styles;
    return &styles.s;
}

}  // extern "C"
