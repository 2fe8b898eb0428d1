#pragma once

// The styles of both themes, for widgets that add them to their parts
// themselves and for the themes' class tables. Built on the first call, never
// changed or freed afterwards. All calls need the GUI lock.

#include "lvgl.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    lv_style_t screen;       // opaque black background
    lv_style_t normal;       // opaque grey 0x666666 text in the normal font
    lv_style_t focused;      // opaque white text
    lv_style_t disabled;     // half-transparent text and images
    lv_style_t transparent;  // no background, text or image
    lv_style_t scrollbar;    // white, 0 wide: no scroll bar shows
    lv_style_t menu_item;
    lv_style_t menu_icon;
    lv_style_t menu_sublabel;
    lv_style_t menu_arrow;
    lv_style_t submenu;
    lv_style_t submenu_cursor;
    lv_style_t var_item_editor;
    lv_style_t timer_label;
    lv_style_t margin_right;
    lv_style_t app_title_card;
    lv_style_t slider_view;
    lv_style_t slider_view_image;
    lv_style_t slider_view_text_container;
} GuiThemeFrontStyles;

typedef struct {
    lv_style_t screen;       // opaque black background
    lv_style_t normal;       // opaque grey 0xAAAAAA text in the normal font
    lv_style_t focused;      // opaque white text
    lv_style_t disabled;     // opaque dark grey 0x444444 text
    lv_style_t inverted;     // black on white, images recoloured black
    lv_style_t transparent;  // no background or text
    lv_style_t scrollbar;    // white, 3 wide
    lv_style_t menu;
    lv_style_t menu_item;
    lv_style_t menu_icon;
    lv_style_t menu_arrow;
    lv_style_t submenu_item;
    lv_style_t var_item;
    lv_style_t submenu_cursor;
    lv_style_t var_item_editor;
    lv_style_t timer_card;
    lv_style_t app_title_card;
    lv_style_t app_title_card_label;
    lv_style_t slider_view;
    lv_style_t slider_view_bar;
    lv_style_t slider_view_text_container;
} GuiThemeBackStyles;

const GuiThemeFrontStyles* gui_theme_front_styles(void);
const GuiThemeBackStyles* gui_theme_back_styles(void);

#ifdef __cplusplus
}
#endif
