#pragma once

// A list of items with an icon, a text, an optional sublabel and an arrow,
// walked with the encoder: Up and Down move the focus (no wrap-around), Ok
// and Start call the focused item's callback. Items are added at the end;
// the first one starts focused.

#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*MenuItemCallback)(uint32_t index, void* context);

typedef struct Menu {
    Widget base;
    lv_group_t* group;
} Menu;

typedef struct MenuItem {
    lv_obj_t base;
    lv_obj_t* icon;
    lv_obj_t* label;
    lv_obj_t* sub_label;
    lv_obj_t* arrow;
    uint32_t index;
    MenuItemCallback callback;  // may be null
    void* context;
} MenuItem;

extern const lv_obj_class_t menu_lvgl_class;           // "widget-menu"
extern const lv_obj_class_t menu_item_lvgl_class;      // "menu-item"
extern const lv_obj_class_t menu_icon_lvgl_class;      // "menu-icon"
extern const lv_obj_class_t menu_sublabel_lvgl_class;  // "menu-sublabel"
extern const lv_obj_class_t menu_arrow_lvgl_class;     // "menu-arrow"

Menu* menu_alloc(Widget* parent);
void menu_free(Menu* menu);

// `sub_label` may be null (no sublabel and no arrow) or empty (the arrow
// alone); `icon_source` is an image path, a missing file shows the
// load-error placeholder.
void menu_add_item(Menu* menu,
                   const char* label,
                   const char* sub_label,
                   const char* icon_source,
                   uint32_t index,
                   MenuItemCallback callback,
                   void* context);

#ifdef __cplusplus
}
#endif
