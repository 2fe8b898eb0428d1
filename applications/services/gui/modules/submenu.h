#pragma once

// A plain list of texts with a cursor before the focused one, walked with
// the encoder like the menu: Up and Down move the focus (no wrap-around), Ok
// and Start call the focused item's callback.

#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*SubmenuItemCallback)(uint32_t index, void* context);

typedef struct Submenu {
    Widget base;
    lv_group_t* group;
} Submenu;

typedef struct SubmenuItem {
    lv_obj_t base;
    lv_obj_t* cursor;
    lv_obj_t* label;
    uint32_t index;
    SubmenuItemCallback callback;  // may be null
    void* context;
} SubmenuItem;

extern const lv_obj_class_t submenu_lvgl_class;         // "widget-submenu"
extern const lv_obj_class_t submenu_item_lvgl_class;    // "submenu-item"
extern const lv_obj_class_t submenu_cursor_lvgl_class;  // "submenu-cursor"

Submenu* submenu_alloc(Widget* parent);
void submenu_free(Submenu* submenu);
void submenu_add_item(Submenu* submenu,
                      const char* label,
                      uint32_t index,
                      SubmenuItemCallback callback,
                      void* context);

#ifdef __cplusplus
}
#endif
