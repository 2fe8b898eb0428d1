/*
 * Keeps a list of setting rows, each with a cursor, a label and an editor that shows a value
 * between a left and a right arrow. The edited pointer picks one of two modes. While browsing,
 * keys move the focus through the group, and Ok or Start enters edit mode on the focused row.
 * While editing, Up and Down step that row's value and call its change callback on each step,
 * until Ok, Start or Back leaves. Spinbox, timebox, selector and switch rows all share one integer
 * value with a min, max and step; they differ only in how editor_refresh writes the text.
 */
#include "var_item_list.h"

#include <cstdio>

#include "list_common.h"
#include "lvgl_fonts.h"
#include "tovi/core/check.h"

namespace {

using gui_list::create;

// add_item always creates the editor as a direct child of its row, so the editor's parent is the
// row.
VarItem* item_of(VarItemEditor* editor) {
    return reinterpret_cast<VarItem*>(lv_obj_get_parent(&editor->base));
}

// ---- Editor ----

void editor_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    // Frees what the editor owns: the suffix copy and, for a selector, every choice string, the
    // pointer array and the choices block.
    auto* editor = reinterpret_cast<VarItemEditor*>(obj);
    lv_free(editor->suffix);
    editor->suffix = nullptr;
    if(VarItemSelectorChoices* choices = editor->choices) {
        for(uint32_t i = 0; i < choices->count; i++)
            lv_free(choices->text[i]);
        lv_free(choices->text);
        lv_free(choices);
        editor->choices = nullptr;
    }
}

void set_disabled(lv_obj_t* obj, bool disabled) {
    if(disabled)
        lv_obj_add_state(obj, LV_STATE_DISABLED);
    else
        lv_obj_remove_state(obj, LV_STATE_DISABLED);
}

void editor_refresh(VarItemEditor* editor) {
    // An arrow is greyed at the end it cannot move past: at min only the left one, at max only the
    // right one, and both when min equals max.
    set_disabled(editor->arrow_left, editor->value == editor->min);
    set_disabled(editor->arrow_right, editor->value == editor->max);
    // The infinite flags replace the number only at the matching end. For example, a 0 to 60
    // spinbox with VAR_ITEM_FLAG_MAX_INFINITE shows ∞ at 60 and plain numbers below it.
    const bool infinite =
        (editor->value == editor->min && (editor->flags & VAR_ITEM_FLAG_MIN_INFINITE)) ||
        (editor->value == editor->max && (editor->flags & VAR_ITEM_FLAG_MAX_INFINITE));
    if(infinite) {
        lv_label_set_text(editor->text, "∞");
        return;
    }
    const long value = editor->value;
    switch(editor->type) {
    case VarItemTypeSpinbox:
        if(editor->suffix)
            lv_label_set_text_fmt(editor->text, "%ld %s", value, editor->suffix);
        else
            lv_label_set_text_fmt(editor->text, "%ld", value);
        break;
    case VarItemTypeTimebox: {
        // The value counts minutes: 45 shows "45 m", 120 shows "2 h" and 135 shows "2:15".
        const long hours = value / 60;
        const long minutes = value % 60;
        if(hours == 0)
            lv_label_set_text_fmt(editor->text, "%ld m", minutes);
        else if(minutes == 0)
            lv_label_set_text_fmt(editor->text, "%ld h", hours);
        else
            lv_label_set_text_fmt(editor->text, "%ld:%02ld", hours, minutes);
        break;
    }
    case VarItemTypeSelector: {
        tovi_check(editor->choices);
        // The value indexes the copied choices, so it has to lie between 0 and count minus 1.
        tovi_check(editor->value >= 0 &&
                   static_cast<uint32_t>(editor->value) < editor->choices->count);
        const char* choice = editor->choices->text[editor->value];
        if(editor->suffix)
            lv_label_set_text_fmt(editor->text, "%s %s", choice, editor->suffix);
        else
            lv_label_set_text(editor->text, choice);
        break;
    }
    case VarItemTypeSwitch:
        // Any nonzero value reads as On, though the switch range is 0 to 1.
        lv_label_set_text(editor->text, editor->value != 0 ? "On" : "Off");
        break;
    default:
        // Any other type stops the system.
        tovi_check(false);
    }
}

void editor_set_suffix(VarItemEditor* editor, const char* suffix) {
    // Only spinboxes and selectors take a suffix, and only once. The text is copied, so the
    // caller's string may be freed afterwards.
    tovi_check(editor->type != VarItemTypeTimebox && editor->type != VarItemTypeSwitch);
    tovi_check(editor->suffix == nullptr);
    editor->suffix = lv_strdup(suffix);
}

// A range that the step walks from end to end: a zero step allows only an
// empty range; a step of -1 passes.
bool range_fits_step(int32_t min, int32_t max, int32_t step) {
    if(max < min) return false;
    if(step == 0) return max == min;
    // Widened to 64 bits so that max minus min cannot overflow. For example, 0 to 10 by 5 passes,
    // while 0 to 10 by 3 fails on a remainder of 1.
    return (static_cast<int64_t>(max) - min) % step == 0;
}

bool value_fits_step(int32_t value, int32_t step) {
    if(step == 0) return value == 0;
    return value % step == 0;
}

void enter_edit(VarItemList* list, VarItem* item) {
    // Setting edited sends later keys to edit_input. The focus look moves from the row to the
    // EDITED state of the editor and cursor, while the group keeps its focused object.
    list->edited = item->editor;
    lv_obj_add_state(&item->editor->base, LV_STATE_EDITED);
    lv_obj_add_state(item->cursor, LV_STATE_EDITED);
    lv_obj_remove_state(&item->base, LV_STATE_FOCUSED);
    lv_obj_remove_state(item->cursor, LV_STATE_FOCUSED);
}

void leave_edit(VarItemList* list) {
    VarItemEditor* editor = list->edited;
    // The row is found from the editor before edited is cleared; then the focus look returns to
    // the row and the cursor.
    VarItem* item = item_of(editor);
    list->edited = nullptr;
    lv_obj_remove_state(&editor->base, LV_STATE_EDITED);
    lv_obj_remove_state(item->cursor, LV_STATE_EDITED);
    lv_obj_add_state(&item->base, LV_STATE_FOCUSED);
    lv_obj_add_state(item->cursor, LV_STATE_FOCUSED);
}

void notify(VarItemEditor* editor) {
    // The callback gets the row, not the value, and reads the value through var_item_get_value.
    if(editor->callback) editor->callback(item_of(editor), editor->context);
}

// One step up (`direction` 1) or down (-1) within the range.
void step_value(VarItemEditor* editor, int direction) {
    // The value moves only while it is not at the end in that direction, so Up at max does nothing
    // and calls nothing. A range accepted by range_fits_step keeps each step inside it: 0 to 10 by
    // 5 visits 0, 5 and 10.
    if(direction > 0 && editor->value < editor->max)
        editor->value += editor->step;
    else if(direction < 0 && editor->value > editor->min)
        editor->value -= editor->step;
    else
        return;
    // The callback runs with the new value already stored, before the text is redrawn.
    notify(editor);
    editor_refresh(editor);
}

bool browse_input(VarItemList* list, const InputEvent* event) {
    switch(event->key) {
    case InputKeyUp:
        // Up takes the group's next item and Down its previous one.
        lv_group_focus_next(list->group);
        return true;
    case InputKeyDown:
        lv_group_focus_prev(list->group);
        return true;
    case InputKeyOk:
    case InputKeyStart:
        // With nothing focused, the key is still consumed but no edit starts.
        if(auto* item = reinterpret_cast<VarItem*>(lv_group_get_focused(list->group)))
            enter_edit(list, item);
        return true;
    default:
        // Other keys, Back among them, return false as unhandled.
        return false;
    }
}

bool edit_input(VarItemList* list, const InputEvent* event) {
    VarItemEditor* editor = list->edited;
    switch(event->key) {
    // Up and Down step the value, and every change reaches the callback at once.
    case InputKeyUp:
        step_value(editor, 1);
        return true;
    case InputKeyDown:
        step_value(editor, -1);
        return true;
    case InputKeyOk:
    case InputKeyStart:
        // Ok and Start leave edit mode without a further callback, as each step has already been
        // reported.
        leave_edit(list);
        return true;
    case InputKeyBack:
        // Back also leaves edit mode, keeps the stepped value and calls the callback once more
        // with it.
        leave_edit(list);
        notify(editor);
        return true;
    default:
        return false;
    }
}

bool var_item_list_input(Widget* widget, const InputEvent* event) {
    // Only short presses act; long and repeat events are left unhandled in both modes.
    if(event->type != InputTypeShort) return false;
    auto* list = reinterpret_cast<VarItemList*>(widget);
    return list->edited ? edit_input(list, event) : browse_input(list, event);
}

// ---- List and item ----

void list_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    gui_list::list_constructor<VarItemList>(class_p, obj);
    // A new list starts in browse mode.
    reinterpret_cast<VarItemList*>(obj)->edited = nullptr;
}

void list_destructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    gui_list::list_destructor<VarItemList>(class_p, obj);
    // After teardown, edited no longer names any editor.
    reinterpret_cast<VarItemList*>(obj)->edited = nullptr;
}

void item_event(const lv_obj_class_t* class_p, lv_event_t* e) {
    (void)class_p;
    bool focused = false;
    auto* item = gui_list::focus_change<VarItem>(&var_item_lvgl_class, e, &focused);
    // Only the cursor follows the row's focus; the editor's look is changed by enter_edit and
    // leave_edit.
    if(item && item->cursor) gui_list::set_focused(item->cursor, focused);
}

// The front display's font has the small triangles; the back's does not.
bool theme_has_triangles(lv_obj_t* obj) {
    // The fonts are compared by address, so any other theme font gets the ASCII arrows.
    return lv_theme_get_font_normal(obj) == &lv_font_tiny5_8;
}

VarItem* add_item(VarItemList* list,
                  const char* label,
                  VarItemType type,
                  int32_t min,
                  int32_t max,
                  int32_t step,
                  VarItemChangeCallback callback,
                  void* context) {
    tovi_check(list);
    tovi_check(label);
    auto* item = reinterpret_cast<VarItem*>(create(&var_item_lvgl_class, &list->base.obj));
    gui_list::item_setup(&item->base);
    item->cursor = create(&var_item_cursor_lvgl_class, &item->base);
    lv_label_set_text(item->cursor, "▹");
    item->label = lv_label_create(&item->base);
    lv_label_set_long_mode(item->label, LV_LABEL_LONG_WRAP);
    lv_label_set_text(item->label, label);
    // In a flex row, the label takes the spare width and leaves the editor at the end.
    lv_obj_set_flex_grow(item->label, 1);

    auto* editor =
        reinterpret_cast<VarItemEditor*>(create(&var_item_editor_lvgl_class, &item->base));
    item->editor = editor;
    lv_obj_set_layout(&editor->base, LV_LAYOUT_FLEX);
    lv_obj_set_flex_flow(&editor->base, LV_FLEX_FLOW_ROW);
    // The editor is a non-scrolling flex row of left arrow, text and right arrow.
    lv_obj_remove_flag(&editor->base, LV_OBJ_FLAG_SCROLLABLE);
    const bool triangles = theme_has_triangles(&editor->base);
    editor->arrow_left = create(&var_item_arrow_lvgl_class, &editor->base);
    lv_label_set_text(editor->arrow_left, triangles ? "◃" : "<");
    editor->text = lv_label_create(&editor->base);
    editor->arrow_right = create(&var_item_arrow_lvgl_class, &editor->base);
    lv_label_set_text(editor->arrow_right, triangles ? "▹" : ">");
    editor->type = type;
    editor->min = min;
    editor->max = max;
    editor->step = step;
    // Every row starts at min with no flags. The text stays unset here because the callers first
    // attach the suffix or choices that editor_refresh needs, and only then refresh.
    editor->value = min;
    editor->flags = 0;
    editor->callback = callback;
    editor->context = context;

    // Joining the group last keeps the rows in the order they were added.
    lv_group_add_obj(list->group, &item->base);
    return item;
}

VarItemSelectorChoices* choices_alloc(uint32_t count) {
    auto* choices =
        static_cast<VarItemSelectorChoices*>(lv_malloc_zeroed(sizeof(VarItemSelectorChoices)));
    // The pointers start zeroed, and the callers fill them with copies of each choice.
    choices->text = static_cast<char**>(lv_malloc_zeroed(sizeof(char*) * count));
    choices->count = count;
    return choices;
}

VarItem* add_selector(VarItemList* list,
                      const char* label,
                      const char* suffix,
                      VarItemSelectorChoices* choices,
                      VarItemChangeCallback callback,
                      void* context) {
    // A selector uses the choice index as its value: the range is 0 to count minus 1 by 1,
    // starting on the first choice. The callers check that count is above zero, so max is never
    // negative.
    VarItem* item = add_item(list, label, VarItemTypeSelector, 0,
                             static_cast<int32_t>(choices->count) - 1, 1, callback, context);
    // The editor takes ownership of the choices and frees them in editor_destructor.
    item->editor->choices = choices;
    if(suffix) editor_set_suffix(item->editor, suffix);
    editor_refresh(item->editor);
    return item;
}

}  // namespace

extern "C" {

const lv_obj_class_t var_item_list_lvgl_class = {
    .base_class = &widget_lvgl_class,
    .constructor_cb = list_constructor,
    .destructor_cb = list_destructor,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-var-item-list",
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(VarItemList),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t var_item_lvgl_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = item_event,
    .user_data = nullptr,
    .name = "var-item",
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(VarItem),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t var_item_cursor_lvgl_class = {
    .base_class = &lv_label_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "var-item-cursor",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(lv_label_t),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

// This class carries the destructor that frees the suffix and choices; it runs when the row or the
// list is deleted.
const lv_obj_class_t var_item_editor_lvgl_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = nullptr,
    .destructor_cb = editor_destructor,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "var-item-editor",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(VarItemEditor),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

const lv_obj_class_t var_item_arrow_lvgl_class = {
    .base_class = &lv_label_class,
    .constructor_cb = nullptr,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "var-item-arrow",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(lv_label_t),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

VarItemList* var_item_list_alloc(Widget* parent) {
    tovi_check(parent);
    // The list is created under the parent's object, so it is deleted with the parent; all keys
    // reach it through var_item_list_input.
    auto* list = reinterpret_cast<VarItemList*>(create(&var_item_list_lvgl_class, &parent->obj));
    widget_set_input_feed_callback(&list->base, var_item_list_input);
    return list;
}

void var_item_list_free(VarItemList* list) {
    tovi_check(list);
    lv_obj_delete(&list->base.obj);
}

Widget* var_item_list_get_base(VarItemList* list) {
    tovi_check(list);
    return &list->base;
}

VarItem* var_item_list_add_spinbox(VarItemList* list,
                                   const char* label,
                                   const char* suffix,
                                   int32_t min,
                                   int32_t max,
                                   int32_t step,
                                   VarItemChangeCallback callback,
                                   void* context) {
    // A range the step cannot walk stops the system before any object is made.
    tovi_check(range_fits_step(min, max, step));
    VarItem* item = add_item(list, label, VarItemTypeSpinbox, min, max, step, callback, context);
    if(suffix) editor_set_suffix(item->editor, suffix);
    editor_refresh(item->editor);
    return item;
}

VarItem* var_item_list_add_timebox(VarItemList* list,
                                   const char* label,
                                   int32_t min_mn,
                                   int32_t max_mn,
                                   int32_t step_mn,
                                   VarItemChangeCallback callback,
                                   void* context) {
    // The values are minutes, which editor_refresh shows as m, h or h:mm.
    tovi_check(range_fits_step(min_mn, max_mn, step_mn));
    VarItem* item =
        add_item(list, label, VarItemTypeTimebox, min_mn, max_mn, step_mn, callback, context);
    editor_refresh(item->editor);
    return item;
}

VarItem* var_item_list_add_selector(VarItemList* list,
                                    const char* label,
                                    const char* suffix,
                                    const char** choice_text,
                                    uint32_t choice_count,
                                    VarItemChangeCallback callback,
                                    void* context) {
    tovi_check(choice_text);
    tovi_check(choice_count > 0);
    VarItemSelectorChoices* choices = choices_alloc(choice_count);
    // Each string is copied, so the caller's array and texts may be freed after the call; a null
    // entry stops the system.
    for(uint32_t i = 0; i < choice_count; i++) {
        tovi_check(choice_text[i]);
        choices->text[i] = lv_strdup(choice_text[i]);
    }
    return add_selector(list, label, suffix, choices, callback, context);
}

VarItem* var_item_list_add_selector_key_value(VarItemList* list,
                                              const char* label,
                                              const char* suffix,
                                              const VarItemKeyValue* choice_key_val,
                                              uint32_t choice_count,
                                              VarItemChangeCallback callback,
                                              void* context) {
    tovi_check(choice_key_val);
    tovi_check(choice_count > 0);
    VarItemSelectorChoices* choices = choices_alloc(choice_count);
    // Only the keys are copied, as display text. The values stay in the caller's table, which
    // var_item_set_value_key_value needs again.
    for(uint32_t i = 0; i < choice_count; i++) {
        tovi_check(choice_key_val[i].key);
        choices->text[i] = lv_strdup(choice_key_val[i].key);
    }
    return add_selector(list, label, suffix, choices, callback, context);
}

VarItem* var_item_list_add_switch(VarItemList* list,
                                  const char* label,
                                  VarItemChangeCallback callback,
                                  void* context) {
    // A switch is a 0 to 1 range by 1 and starts Off.
    VarItem* item = add_item(list, label, VarItemTypeSwitch, 0, 1, 1, callback, context);
    editor_refresh(item->editor);
    return item;
}

void var_item_set_value(VarItem* item, int32_t value) {
    tovi_check(item);
    VarItemEditor* editor = item->editor;
    // Out-of-range or off-step values stop the system; this path never calls the change callback.
    tovi_check(value >= editor->min && value <= editor->max);
    tovi_check(value_fits_step(value, editor->step));
    // Setting the current value again skips the redraw.
    if(value == editor->value) return;
    editor->value = value;
    editor_refresh(editor);
}

void var_item_set_value_key_value(VarItem* item, const VarItemKeyValue* key_val, int32_t value) {
    tovi_check(item);
    tovi_check(key_val);
    const VarItemEditor* editor = item->editor;
    // Searches the indices from min to max, which for a selector is 0 to count minus 1, and sets
    // the first whose table value matches. For example, values {10, 20, 30} and value 20 select
    // index 1. No match stops the system.
    for(int32_t i = editor->min; i <= editor->max; i++) {
        if(key_val[i].value == value) {
            var_item_set_value(item, i);
            return;
        }
    }
    tovi_check(false);
}

int32_t var_item_get_value(const VarItem* item) {
    tovi_check(item);
    // For a selector this is the choice index, not a key or a table value.
    return item->editor->value;
}

void var_item_set_flags(VarItem* item, uint32_t flags) {
    tovi_check(item);
    // Replaces all flags at once rather than adding to them, and redraws so that an infinite end
    // shows right away.
    item->editor->flags = flags;
    editor_refresh(item->editor);
}

}  // extern "C"
