#pragma once

// A list of editable values (numbers, durations, choices, switches), walked
// with the encoder. While browsing, Up and Down move the focus and Ok or
// Start enter edit mode on the focused item; while editing, Up and Down
// step the value (calling the item's callback after each step), Ok or Start
// leave edit mode, and Back leaves it and calls the callback once more.

#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum : uint8_t {
    VarItemTypeSpinbox = 0,
    VarItemTypeTimebox = 1,  // value in minutes
    VarItemTypeSelector = 2,
    VarItemTypeSwitch = 3,
    VarItemTypeMax = 4,
} VarItemType;

// Flag bits: the minimum or the maximum reads "∞".
#define VAR_ITEM_FLAG_MIN_INFINITE (1u << 0)
#define VAR_ITEM_FLAG_MAX_INFINITE (1u << 1)

typedef struct VarItem VarItem;

typedef void (*VarItemChangeCallback)(VarItem* item, void* context);

typedef struct {
    char** text;  // owned copies
    uint32_t count;
} VarItemSelectorChoices;

typedef struct {
    const char* key;  // the text shown
    int32_t value;    // what the caller stores
} VarItemKeyValue;

typedef struct VarItemEditor {
    lv_obj_t base;
    lv_obj_t* arrow_left;
    lv_obj_t* text;
    lv_obj_t* arrow_right;
    int32_t min;
    int32_t max;
    int32_t step;
    int32_t value;
    uint32_t flags;
    char* suffix;                     // owned, or null
    VarItemSelectorChoices* choices;  // owned, or null
    VarItemChangeCallback callback;   // may be null
    void* context;
    VarItemType type;
} VarItemEditor;

struct VarItem {
    lv_obj_t base;
    lv_obj_t* cursor;
    lv_obj_t* label;
    VarItemEditor* editor;
};

typedef struct VarItemList {
    Widget base;
    lv_group_t* group;
    VarItemEditor* edited;  // null while browsing
} VarItemList;

extern const lv_obj_class_t var_item_list_lvgl_class;    // "widget-var-item-list"
extern const lv_obj_class_t var_item_lvgl_class;         // "var-item"
extern const lv_obj_class_t var_item_cursor_lvgl_class;  // "var-item-cursor"
extern const lv_obj_class_t var_item_editor_lvgl_class;  // "var-item-editor"
extern const lv_obj_class_t var_item_arrow_lvgl_class;   // "var-item-arrow"

VarItemList* var_item_list_alloc(Widget* parent);
void var_item_list_free(VarItemList* list);
Widget* var_item_list_get_base(VarItemList* list);

// A number from `min` to `max` in steps of `step`, starting at `min`.
VarItem* var_item_list_add_spinbox(VarItemList* list,
                                   const char* label,
                                   const char* suffix,
                                   int32_t min,
                                   int32_t max,
                                   int32_t step,
                                   VarItemChangeCallback callback,
                                   void* context);
// A duration in minutes, shown as "45 m", "2 h" or "1:30".
VarItem* var_item_list_add_timebox(VarItemList* list,
                                   const char* label,
                                   int32_t min_mn,
                                   int32_t max_mn,
                                   int32_t step_mn,
                                   VarItemChangeCallback callback,
                                   void* context);
// One of the texts (copied); the value is the choice's index.
VarItem* var_item_list_add_selector(VarItemList* list,
                                    const char* label,
                                    const char* suffix,
                                    const char** choice_text,
                                    uint32_t choice_count,
                                    VarItemChangeCallback callback,
                                    void* context);
// One of the pairs, showing their keys; the value is the pair's index.
VarItem* var_item_list_add_selector_key_value(VarItemList* list,
                                              const char* label,
                                              const char* suffix,
                                              const VarItemKeyValue* choice_key_val,
                                              uint32_t choice_count,
                                              VarItemChangeCallback callback,
                                              void* context);
// "Off" (0) or "On" (1).
VarItem* var_item_list_add_switch(VarItemList* list,
                                  const char* label,
                                  VarItemChangeCallback callback,
                                  void* context);

// Within the range and a whole multiple of the step, or the system stops.
// Never calls the callback.
void var_item_set_value(VarItem* item, int32_t value);
// Selects the first pair (from index min to max) whose value is `value`.
void var_item_set_value_key_value(VarItem* item, const VarItemKeyValue* key_val, int32_t value);
int32_t var_item_get_value(const VarItem* item);
void var_item_set_flags(VarItem* item, uint32_t flags);

#ifdef __cplusplus
}
#endif
