/*
 * Builds two LVGL themes, one for the front display and one for the back, whose apply callback
 * LVGL runs on each new object. gui_theme_front_init and gui_theme_back_init each set up one
 * static theme with three fonts and bind it to a display. Their callbacks hand the shared style
 * set from gui_theme_front_styles or gui_theme_back_styles, with that display's row table, to the
 * template apply. apply styles a parentless object as a screen; otherwise it finds the row whose
 * class pointer equals the object's exact class and runs that row's function, which adds styles
 * per part or state and may set scroll snapping.
 */
#include "gui_theme.h"

#include "gui_theme_styles.h"
#include "lvgl_fonts.h"
#include "main/orvo/widgets/timer_card.h"
#include "main/orvo/widgets/timer_label.h"
#include "services/gui/modules/app_title_card.h"
#include "services/gui/modules/label.h"
#include "services/gui/modules/menu.h"
#include "services/gui/modules/submenu.h"
#include "services/gui/modules/var_item_list.h"
#include "services/gui/modules/widget.h"
#include "system/settings/views/slider_view.h"
#include "tovi/core/check.h"

namespace {

// The styles a theme gives one class. Themes match an object's exact class
// (LVGL's lv_obj_get_class), so a derived class gets nothing until it has a
// row of its own; a theme-inheritable class first gets its base classes'
// rows (lv_theme_apply does that walk). Each widget adds its row next to the
// others. Settings that are not styles belong in `apply` too (a list snaps
// its items to the centre with lv_obj_set_scroll_snap_y).
template <typename Styles>
struct ClassRow {
    // Compared by pointer with lv_obj_get_class; apply stops at the first row that matches.
    const lv_obj_class_t* class_p;
    void (*apply)(const Styles& s, lv_obj_t* obj);
};

using FrontRow = ClassRow<GuiThemeFrontStyles>;
using BackRow = ClassRow<GuiThemeBackStyles>;

// LVGL keeps the style's address, so each style must outlive the object; a state selector such as
// LV_STATE_FOCUSED, given alone, targets the main part in that state.
void add(lv_obj_t* obj, const lv_style_t& style, lv_style_selector_t selector = LV_PART_MAIN) {
    lv_obj_add_style(obj, &style, selector);
}

void snap_to_centre(lv_obj_t* obj) {
    // Scrolling stops with the nearest child centred vertically in the list.
    lv_obj_set_scroll_snap_y(obj, LV_SCROLL_SNAP_CENTER);
}

const FrontRow kFrontRows[] = {
    {&lv_obj_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.scrollbar, LV_PART_SCROLLBAR);
     }},
    {&lv_bar_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         // The bar's indicator, its filled part, takes the focused style while the background
         // keeps the normal one.
         add(obj, s.focused, LV_PART_INDICATOR);
     }},
    {&widget_lvgl_class, [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.normal); }},
    {&label_lvgl_class, [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.focused); }},
    {&menu_lvgl_class, [](const GuiThemeFrontStyles&, lv_obj_t* obj) { snap_to_centre(obj); }},
    {&menu_item_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.menu_item);
         // The focused style applies only while the item is focused; the two styles before it hold
         // in every state.
         add(obj, s.focused, LV_STATE_FOCUSED);
     }},
    {&menu_icon_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.transparent);
         add(obj, s.margin_right);
         add(obj, s.menu_icon, LV_STATE_FOCUSED);
         // margin_right is added again after menu_icon under the focused state, so among the
         // focused styles its properties take precedence over menu_icon's.
         add(obj, s.margin_right, LV_STATE_FOCUSED);
     }},
    {&menu_sublabel_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.menu_sublabel);
         add(obj, s.transparent);
         add(obj, s.focused, LV_STATE_FOCUSED);
     }},
    {&menu_arrow_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.menu_arrow);
         add(obj, s.transparent);
         add(obj, s.focused, LV_STATE_FOCUSED);
     }},
    {&submenu_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.submenu);
         add(obj, s.scrollbar, LV_PART_SCROLLBAR);
         // The submenu snaps like the menu and the variable-item list; on the back display no list
         // snaps.
         snap_to_centre(obj);
     }},
    {&submenu_item_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.focused, LV_STATE_FOCUSED); }},
    {&submenu_cursor_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.transparent);
         add(obj, s.submenu_cursor);
         add(obj, s.focused, LV_STATE_FOCUSED);
     }},
    {&var_item_list_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.scrollbar, LV_PART_SCROLLBAR);
         snap_to_centre(obj);
     }},
    {&var_item_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.focused, LV_STATE_FOCUSED);
     }},
    {&var_item_editor_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.var_item_editor);
         // The editor shows the focused look while it is being edited (LV_STATE_EDITED), not while
         // it is merely focused.
         add(obj, s.focused, LV_STATE_EDITED);
     }},
    {&var_item_cursor_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) {
         add(obj, s.transparent);
         add(obj, s.submenu_cursor);
         // The cursor takes the normal style while edited and the focused style while focused.
         add(obj, s.normal, LV_STATE_EDITED);
         add(obj, s.focused, LV_STATE_FOCUSED);
     }},
    {&var_item_arrow_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.normal, LV_STATE_DISABLED); }},
    {&app_title_card_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.app_title_card); }},
    {&timer_label_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.timer_label); }},
    {&slider_view_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.slider_view); }},
    {&slider_view_image_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.slider_view_image); }},
    {&slider_view_text_container_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.slider_view_text_container); }},
    {&slider_view_arrow_lvgl_class,
     [](const GuiThemeFrontStyles& s, lv_obj_t* obj) { add(obj, s.disabled, LV_STATE_DISABLED); }},
};

// The three lists look alike on the back display.
void back_list(const GuiThemeBackStyles& s, lv_obj_t* obj) {
    // Shared by the menu, submenu and variable-item list rows of the back table; unlike the front
    // rows it sets no scroll snapping.
    add(obj, s.menu);
    add(obj, s.scrollbar, LV_PART_SCROLLBAR);
}

// The back display's rows; it styles app_title_card_label, timer_card and slider_view_bar, which
// the front table lacks, while timer_label and slider_view_image get no back styles.
const BackRow kBackRows[] = {
    {&lv_obj_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.scrollbar, LV_PART_SCROLLBAR);
     }},
    {&lv_bar_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.focused, LV_PART_INDICATOR);
     }},
    {&widget_lvgl_class, [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.normal); }},
    {&label_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.focused);
         add(obj, s.scrollbar, LV_PART_SCROLLBAR);
     }},
    {&menu_lvgl_class, back_list},
    {&submenu_lvgl_class, back_list},
    {&var_item_list_lvgl_class, back_list},
    {&menu_item_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.menu_item);
         // Focus is shown by the inverted style rather than by the focused one the front display
         // uses.
         add(obj, s.inverted, LV_STATE_FOCUSED);
     }},
    {&menu_icon_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.menu_icon);
         add(obj, s.inverted, LV_STATE_FOCUSED);
     }},
    {&menu_sublabel_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.transparent);
         add(obj, s.inverted, LV_STATE_FOCUSED);
     }},
    {&menu_arrow_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.menu_arrow);
         add(obj, s.transparent);
         add(obj, s.inverted, LV_STATE_FOCUSED);
     }},
    {&submenu_item_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.submenu_item);
         add(obj, s.inverted, LV_STATE_FOCUSED);
     }},
    {&submenu_cursor_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.submenu_cursor); }},
    {&var_item_cursor_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.submenu_cursor); }},
    {&var_item_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.normal);
         add(obj, s.var_item);
         add(obj, s.inverted, LV_STATE_FOCUSED);
     }},
    {&var_item_editor_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.var_item);
         add(obj, s.var_item_editor);
         // Like the front editor, it changes look only in the edited state.
         add(obj, s.inverted, LV_STATE_EDITED);
     }},
    {&var_item_arrow_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) {
         add(obj, s.menu_arrow);
         add(obj, s.normal, LV_STATE_DISABLED);
         // menu_arrow is added again after normal for the disabled state, so its properties
         // override normal's while the arrow is disabled.
         add(obj, s.menu_arrow, LV_STATE_DISABLED);
     }},
    {&app_title_card_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.app_title_card); }},
    {&app_title_card_label_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.app_title_card_label); }},
    {&timer_card_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.timer_card); }},
    {&slider_view_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.slider_view); }},
    {&slider_view_bar_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.slider_view_bar); }},
    {&slider_view_text_container_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.slider_view_text_container); }},
    {&slider_view_arrow_lvgl_class,
     [](const GuiThemeBackStyles& s, lv_obj_t* obj) { add(obj, s.disabled, LV_STATE_DISABLED); }},
};

// A screen (an object without parent) is styled as one whatever its class.
template <typename Styles, size_t N>
void apply(const Styles& s, const ClassRow<Styles> (&rows)[N], lv_obj_t* obj) {
    // A parentless object gets the screen and scrollbar styles and no class row, even if its class
    // has one.
    if(lv_obj_get_parent(obj) == nullptr) {
        add(obj, s.screen);
        add(obj, s.scrollbar, LV_PART_SCROLLBAR);
        return;
    }
    const lv_obj_class_t* class_p = lv_obj_get_class(obj);
    // A linear scan over the table; a class with no row gets no theme styles at all.
    for(const ClassRow<Styles>& row : rows) {
        if(row.class_p == class_p) {
            row.apply(s, obj);
            return;
        }
    }
}

void front_apply(lv_theme_t* theme, lv_obj_t* obj) {
    (void)theme;
    // The theme argument is unused because each display's styles come from a single shared set.
    apply(*gui_theme_front_styles(), kFrontRows, obj);
}

void back_apply(lv_theme_t* theme, lv_obj_t* obj) {
    (void)theme;
    apply(*gui_theme_back_styles(), kBackRows, obj);
}

lv_theme_t make_theme(lv_theme_apply_cb_t apply_cb,
                      const lv_font_t* small,
                      const lv_font_t* normal,
                      const lv_font_t* large) {
    // Value-initialised, so every field not set below, such as disp and the parent theme, starts
    // out null or zero.
    lv_theme_t theme{};
    theme.apply_cb = apply_cb;
    theme.font_small = small;
    theme.font_normal = normal;
    theme.font_large = large;
    return theme;
}

}  // namespace

extern "C" {

lv_theme_t* gui_theme_front_init(lv_display_t* display) {
    tovi_check(display);
    // The static is built only on the first call; later calls reuse the same theme and just rebind
    // it to the given display.
    static lv_theme_t theme = make_theme(front_apply, &lv_font_tiny_6, &lv_font_tiny5_8,
                                         &lv_font_ark_numerals_regular_10);
    gui_theme_front_styles();  // built now rather than inside the first object's creation
    theme.disp = display;
    return &theme;
}

lv_theme_t* gui_theme_back_init(lv_display_t* display) {
    tovi_check(display);
    // The back theme uses the same font for both normal and large text.
    static lv_theme_t theme =
        make_theme(back_apply, &lv_font_tiny5_8, &lv_font_cubic_12, &lv_font_cubic_12);
    gui_theme_back_styles();
    theme.disp = display;
    return &theme;
}

}  // extern "C"
