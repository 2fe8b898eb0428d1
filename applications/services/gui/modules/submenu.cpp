/*
 * Builds the text-only list on the shared gui_list helpers. submenu_alloc creates the list widget
 * and sets submenu_input as its input hook. submenu_add_item appends an item holding a cursor
 * label and a wrapping text, then adds it to the submenu's group. The item class's event handler
 * gives the cursor the focus look whenever its item gains or loses the focus.
 */
#include "submenu.h"

#include "list_common.h"
#include "tovi/core/check.h"

namespace {

using gui_list::create;

bool submenu_input(Widget* widget, const InputEvent* event) {
    // Passes each event to gui_list::select_input with the group, typed to SubmenuItem, and
    // returns whether it was handled.
    return gui_list::select_input<SubmenuItem>(reinterpret_cast<Submenu*>(widget)->group, event);
}

void submenu_item_event(const lv_obj_class_t* class_p, lv_event_t* e) {
    (void)class_p;
    bool focused = false;
    auto* item = gui_list::focus_change<SubmenuItem>(&submenu_item_lvgl_class, e, &focused);
    // A null item means the event was not a focus change of a submenu item; only the cursor
    // follows the focus.
    if(item && item->cursor) gui_list::set_focused(item->cursor, focused);
}

}  // namespace

extern "C" {

const lv_obj_class_t submenu_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = gui_list::list_constructor<Submenu>,
    .destructor_cb = gui_list::list_destructor<Submenu>,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-submenu",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(Submenu),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t submenu_item_lvgl_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = submenu_item_event,
    .user_data = nullptr,
    .name = "submenu-item",
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(SubmenuItem),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t submenu_cursor_lvgl_class = {
    .base_class = &lv_label_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "submenu-cursor",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(lv_label_t),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

Submenu* submenu_alloc(Widget* parent) {
    tovi_check(parent);
    auto* submenu = reinterpret_cast<Submenu*>(create(&submenu_lvgl_class, &parent->obj));
    // The input hook set here is the path by which keys reach the items.
    widget_set_input_feed_callback(&submenu->base, submenu_input);
    return submenu;
}

void submenu_free(Submenu* submenu) {
    tovi_check(submenu);
    // Deletes the widget object and, since LVGL deletes children with their parent, every item.
    lv_obj_delete(&submenu->base.obj);
}

void submenu_add_item(Submenu* submenu,
                      const char* label,
                      uint32_t index,
                      SubmenuItemCallback callback,
                      void* context) {
    tovi_check(submenu);
    tovi_check(label);
    auto* item =
        reinterpret_cast<SubmenuItem*>(create(&submenu_item_lvgl_class, &submenu->base.obj));
    // The index is stored as given, so it need not match the item's position; the callback and
    // context stay on the item for the select handler.
    item->index = index;
    item->callback = callback;
    item->context = context;
    gui_list::item_setup(&item->base);
    item->cursor = create(&submenu_cursor_lvgl_class, &item->base);
    lv_label_set_text(item->cursor, "▹");
    item->label = lv_label_create(&item->base);
    // Wrap mode breaks a long text over several lines instead of cutting it.
    lv_label_set_long_mode(item->label, LV_LABEL_LONG_WRAP);
    lv_label_set_text(item->label, label);
    // Joining the group last puts the item after all earlier ones in focus order.
    lv_group_add_obj(submenu->group, &item->base);
}

}  // extern "C"
