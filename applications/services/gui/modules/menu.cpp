/*
 * Builds the encoder-driven menu on the shared gui_list helpers. menu_alloc creates the list
 * widget and routes its input to menu_input. menu_add_item appends one item object holding an
 * icon, a label, a sublabel and an arrow, then adds it to the menu's group. Focus moves between
 * items through that group, and the item class's event handler mirrors each focus change onto the
 * item's children. The class descriptors tie each object to its name and instance size, so a menu
 * is made with menu_alloc and its items with menu_add_item.
 */
#include "menu.h"

#include <initializer_list>

#include "list_common.h"
#include "tovi/core/check.h"

namespace {

using gui_list::create;

// Input hook set in menu_alloc; it hands every event to gui_list::select_input with the menu's
// group, typed to MenuItem, and returns its handled flag.
bool menu_input(Widget* widget, const InputEvent* event) {
    return gui_list::select_input<MenuItem>(reinterpret_cast<Menu*>(widget)->group, event);
}

void menu_item_event(const lv_obj_class_t* class_p, lv_event_t* e) {
    (void)class_p;
    bool focused = false;
    // Null when the event is not a focus change of a menu item; otherwise focused tells whether
    // the item gained or lost the focus.
    auto* item = gui_list::focus_change<MenuItem>(&menu_item_lvgl_class, e, &focused);
    if(!item) return;
    // The label is left out of the focus look; the null checks skip any of these children that is
    // not set.
    for(lv_obj_t* child : {item->icon, item->sub_label, item->arrow})
        if(child) gui_list::set_focused(child, focused);
}

}  // namespace

extern "C" {

// The menu fills its parent at 100% of width and height and is sized as a Menu, so the group
// pointer follows the widget base.
const lv_obj_class_t menu_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = gui_list::list_constructor<Menu>,
    .destructor_cb = gui_list::list_destructor<Menu>,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-menu",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(Menu),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t menu_item_lvgl_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = menu_item_event,
    .user_data = nullptr,
    .name = "menu-item",
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(MenuItem),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t menu_icon_lvgl_class = {
    .base_class = &lv_image_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "menu-icon",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(lv_image_t),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t menu_sublabel_lvgl_class = {
    .base_class = &lv_label_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "menu-sublabel",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(lv_label_t),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t menu_arrow_lvgl_class = {
    .base_class = &lv_label_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "menu-arrow",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(lv_label_t),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

// The menu is created as a child of the parent's LVGL object, so it goes when the parent is
// deleted. The input hook must be set here because the class has no event handler of its own.
Menu* menu_alloc(Widget* parent) {
    tovi_check(parent);
    auto* menu = reinterpret_cast<Menu*>(create(&menu_lvgl_class, &parent->obj));
    widget_set_input_feed_callback(&menu->base, menu_input);
    return menu;
}

// Deleting the LVGL object also deletes every item, as LVGL deletes children with their parent.
void menu_free(Menu* menu) {
    tovi_check(menu);
    lv_obj_delete(&menu->base.obj);
}

void menu_add_item(Menu* menu,
                   const char* label,
                   const char* sub_label,
                   const char* icon_source,
                   uint32_t index,
                   MenuItemCallback callback,
                   void* context) {
    tovi_check(menu);
    tovi_check(label);
    tovi_check(icon_source);
    // Index, callback and context are stored on the item itself, where the select handler of the
    // list finds them.
    auto* item = reinterpret_cast<MenuItem*>(create(&menu_item_lvgl_class, &menu->base.obj));
    item->index = index;
    item->callback = callback;
    item->context = context;
    gui_list::item_setup(&item->base);

    item->icon = create(&menu_icon_lvgl_class, &item->base);
    gui_list::image_set_path(item->icon, icon_source);
    item->label = lv_label_create(&item->base);
    lv_label_set_text(item->label, label);
    // In a flex row, this label takes the spare width and pushes the sublabel and arrow to the
    // end.
    lv_obj_set_flex_grow(item->label, 1);
    item->sub_label = create(&menu_sublabel_lvgl_class, &item->base);
    // Clip mode cuts a long sublabel at its width instead of wrapping it onto more lines.
    lv_label_set_long_mode(item->sub_label, LV_LABEL_LONG_CLIP);
    item->arrow = create(&menu_arrow_lvgl_class, &item->base);
    // With sub_label null, neither text is set here. An empty string sets only the arrow, so ""
    // gives the arrow alone.
    if(sub_label) {
        if(sub_label[0] != '\0') lv_label_set_text(item->sub_label, sub_label);
        lv_label_set_text(item->arrow, ">");
    }

    // The first item added takes the focus, and its icon, sublabel and arrow the focus look.
    lv_group_add_obj(menu->group, &item->base);
}

}  // extern "C"
