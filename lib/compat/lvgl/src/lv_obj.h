/*
 * Declares the C interface to the widget tree: state and part constants that combine into style
 * selectors, object flag bits, event codes and the constant class records that objects are built
 * from. An object is made through its class, placed in the tree under a parent, and then
 * reparented, reordered and queried with the tree functions. Its flags and states are bit sets
 * that the layout, scrolling and drawing code test. Its behaviour comes from events sent with
 * lv_obj_send_event, which its class handlers and registered callbacks answer.
 */
#pragma once

// Objects: a tree of widgets, each an instance of an object class, with
// flags, states, parts and event callbacks.

#include "lv_style.h"
#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Parts and states are plain constants so that C++ may or them together.
typedef uint16_t lv_state_t;
// Each state is one bit of the low 16, so an object can hold several at once: CHECKED | PRESSED is
// 0x0021. LV_STATE_ANY sets all sixteen.
#define LV_STATE_DEFAULT ((lv_state_t)0x0000)
#define LV_STATE_CHECKED ((lv_state_t)0x0001)
#define LV_STATE_FOCUSED ((lv_state_t)0x0002)
#define LV_STATE_FOCUS_KEY ((lv_state_t)0x0004)
#define LV_STATE_EDITED ((lv_state_t)0x0008)
#define LV_STATE_HOVERED ((lv_state_t)0x0010)
#define LV_STATE_PRESSED ((lv_state_t)0x0020)
#define LV_STATE_SCROLLED ((lv_state_t)0x0040)
#define LV_STATE_DISABLED ((lv_state_t)0x0080)
#define LV_STATE_ANY ((lv_state_t)0xFFFF)

// Parts are numbers in bits 16 to 19, above every state bit, so a part or'ed with a state gives a
// selector whose halves never overlap. They are not single bits (KNOB, 0x030000, has the same bits
// as SCROLLBAR | INDICATOR), so two parts cannot be combined. LV_PART_ANY fills all four bits.
typedef uint32_t lv_part_t;
#define LV_PART_MAIN ((lv_part_t)0x000000)
#define LV_PART_SCROLLBAR ((lv_part_t)0x010000)
#define LV_PART_INDICATOR ((lv_part_t)0x020000)
#define LV_PART_KNOB ((lv_part_t)0x030000)
#define LV_PART_SELECTED ((lv_part_t)0x040000)
#define LV_PART_ITEMS ((lv_part_t)0x050000)
#define LV_PART_CURSOR ((lv_part_t)0x060000)
#define LV_PART_ANY ((lv_part_t)0x0F0000)

// A part or'ed with a state.
typedef uint32_t lv_style_selector_t;

// Each flag is a distinct bit of a uint32_t, so several can be passed to one call;
// LV_OBJ_FLAG_SCROLL_CHAIN is both axis bits together.
typedef uint32_t lv_obj_flag_t;
enum {
    LV_OBJ_FLAG_HIDDEN = (1L << 0),
    LV_OBJ_FLAG_CLICKABLE = (1L << 1),
    LV_OBJ_FLAG_CLICK_FOCUSABLE = (1L << 2),
    LV_OBJ_FLAG_CHECKABLE = (1L << 3),
    LV_OBJ_FLAG_SCROLLABLE = (1L << 4),
    LV_OBJ_FLAG_SCROLL_ELASTIC = (1L << 5),
    LV_OBJ_FLAG_SCROLL_MOMENTUM = (1L << 6),
    LV_OBJ_FLAG_SCROLL_ONE = (1L << 7),
    LV_OBJ_FLAG_SCROLL_CHAIN_HOR = (1L << 8),
    LV_OBJ_FLAG_SCROLL_CHAIN_VER = (1L << 9),
    LV_OBJ_FLAG_SCROLL_CHAIN = (LV_OBJ_FLAG_SCROLL_CHAIN_HOR | LV_OBJ_FLAG_SCROLL_CHAIN_VER),
    LV_OBJ_FLAG_SCROLL_ON_FOCUS = (1L << 10),
    LV_OBJ_FLAG_SCROLL_WITH_ARROW = (1L << 11),
    LV_OBJ_FLAG_SNAPPABLE = (1L << 12),
    LV_OBJ_FLAG_PRESS_LOCK = (1L << 13),
    LV_OBJ_FLAG_EVENT_BUBBLE = (1L << 14),
    LV_OBJ_FLAG_GESTURE_BUBBLE = (1L << 15),
    LV_OBJ_FLAG_ADV_HITTEST = (1L << 16),
    // The layout does not place such a child, so refresh_pos does; content_size still counts it by
    // its alignment.
    LV_OBJ_FLAG_IGNORE_LAYOUT = (1L << 17),
    // A floating child is not moved when its parent scrolls, and it is not counted in the parent's
    // content size or scroll extents.
    LV_OBJ_FLAG_FLOATING = (1L << 18),
    LV_OBJ_FLAG_SEND_DRAW_TASK_EVENTS = (1L << 19),
    // In lv::obj_invalidate_area, a descendant's redraw area may reach past an object with this
    // flag, but never past the root, which always clips.
    LV_OBJ_FLAG_OVERFLOW_VISIBLE = (1L << 20),
};

// Codes from PRESSED to FLUSH_FINISH run in order from 1 up to LV_EVENT_LAST. LV_EVENT_ALL is 0,
// and LV_EVENT_PREPROCESS sits apart at bit 15.
typedef enum {
    LV_EVENT_ALL = 0,
    LV_EVENT_PRESSED,
    LV_EVENT_CLICKED,
    LV_EVENT_RELEASED,
    LV_EVENT_SCROLL_BEGIN,
    LV_EVENT_SCROLL_END,
    LV_EVENT_SCROLL,
    LV_EVENT_FOCUSED,
    LV_EVENT_DEFOCUSED,
    LV_EVENT_VALUE_CHANGED,
    LV_EVENT_CREATE,
    LV_EVENT_DELETE,
    LV_EVENT_CHILD_CHANGED,
    LV_EVENT_CHILD_CREATED,
    LV_EVENT_CHILD_DELETED,
    LV_EVENT_SIZE_CHANGED,
    LV_EVENT_STYLE_CHANGED,
    LV_EVENT_LAYOUT_CHANGED,
    LV_EVENT_GET_SELF_SIZE,
    LV_EVENT_INVALIDATE_AREA,
    LV_EVENT_REFR_START,
    LV_EVENT_REFR_READY,
    LV_EVENT_RENDER_START,
    LV_EVENT_RENDER_READY,
    LV_EVENT_FLUSH_START,
    LV_EVENT_FLUSH_FINISH,
    LV_EVENT_LAST,
    LV_EVENT_PREPROCESS = 0x8000,
} lv_event_code_t;

typedef void (*lv_event_cb_t)(lv_event_t* e);
typedef struct lv_event_dsc_t lv_event_dsc_t;

typedef enum {
    LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
    LV_OBJ_CLASS_THEME_INHERITABLE_TRUE,
} lv_obj_class_theme_inheritable_t;

// INHERIT is 0, so a class record that leaves editable unset inherits it; the three values fit the
// 2-bit field in lv_obj_class_t.
typedef enum {
    LV_OBJ_CLASS_EDITABLE_INHERIT,
    LV_OBJ_CLASS_EDITABLE_TRUE,
    LV_OBJ_CLASS_EDITABLE_FALSE,
} lv_obj_class_editable_t;

// As with editable, 0 means inherit, and the values fit group_def's 2 bits.
typedef enum {
    LV_OBJ_CLASS_GROUP_DEF_INHERIT,
    LV_OBJ_CLASS_GROUP_DEF_TRUE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
} lv_obj_class_group_def_t;

// Object classes are constant tables; a derived class names its base, and
// its record starts with the base's record.
struct lv_obj_class_t {
    const lv_obj_class_t* base_class;
    void (*constructor_cb)(const lv_obj_class_t* class_p, lv_obj_t* obj);
    void (*destructor_cb)(const lv_obj_class_t* class_p, lv_obj_t* obj);
    void (*event_cb)(const lv_obj_class_t* class_p, lv_event_t* e);
    void* user_data;
    const char* name;
    int32_t width_def;
    int32_t height_def;
    // The bit-fields hold the enums above: 2 bits fit three values and 1 bit fits the two theme
    // values. At 16 bits, instance_size caps an instance at 65535 bytes.
    uint32_t editable : 2;
    uint32_t group_def : 2;
    uint32_t instance_size : 16;
    uint32_t theme_inheritable : 1;
};

extern const lv_obj_class_t lv_obj_class;

// Creates an instance of `class_p` under `parent` (NULL makes a screen of the
// default display); lv_obj_class_init_obj then runs the constructors, applies
// the theme and tells the parent.
lv_obj_t* lv_obj_class_create_obj(const lv_obj_class_t* class_p, lv_obj_t* parent);
void lv_obj_class_init_obj(lv_obj_t* obj);

lv_obj_t* lv_obj_create(lv_obj_t* parent);
// Deletes the object and its children, running every destructor.
void lv_obj_delete(lv_obj_t* obj);
void lv_obj_clean(lv_obj_t* obj);
bool lv_obj_is_valid(const lv_obj_t* obj);

void lv_obj_add_flag(lv_obj_t* obj, lv_obj_flag_t f);
void lv_obj_remove_flag(lv_obj_t* obj, lv_obj_flag_t f);
void lv_obj_update_flag(lv_obj_t* obj, lv_obj_flag_t f, bool v);
bool lv_obj_has_flag(const lv_obj_t* obj, lv_obj_flag_t f);
bool lv_obj_has_flag_any(const lv_obj_t* obj, lv_obj_flag_t f);

void lv_obj_add_state(lv_obj_t* obj, lv_state_t state);
void lv_obj_remove_state(lv_obj_t* obj, lv_state_t state);
void lv_obj_set_state(lv_obj_t* obj, lv_state_t state, bool v);
lv_state_t lv_obj_get_state(const lv_obj_t* obj);
bool lv_obj_has_state(const lv_obj_t* obj, lv_state_t state);

lv_obj_t* lv_obj_get_parent(const lv_obj_t* obj);
// Negative ids count from the end.
lv_obj_t* lv_obj_get_child(const lv_obj_t* obj, int32_t idx);
uint32_t lv_obj_get_child_count(const lv_obj_t* obj);
int32_t lv_obj_get_index(const lv_obj_t* obj);
void lv_obj_set_parent(lv_obj_t* obj, lv_obj_t* parent);
void lv_obj_move_to_index(lv_obj_t* obj, int32_t index);
void lv_obj_move_foreground(lv_obj_t* obj);
void lv_obj_move_background(lv_obj_t* obj);
lv_obj_t* lv_obj_get_screen(const lv_obj_t* obj);
lv_display_t* lv_obj_get_display(const lv_obj_t* obj);

const lv_obj_class_t* lv_obj_get_class(const lv_obj_t* obj);
bool lv_obj_check_type(const lv_obj_t* obj, const lv_obj_class_t* class_p);
bool lv_obj_has_class(const lv_obj_t* obj, const lv_obj_class_t* class_p);

void lv_obj_set_user_data(lv_obj_t* obj, void* user_data);
void* lv_obj_get_user_data(lv_obj_t* obj);
lv_group_t* lv_obj_get_group(const lv_obj_t* obj);

// Events: class handlers first (each calls lv_obj_event_base to reach its
// base), then the object's callbacks, then the parent's if the object has
// LV_OBJ_FLAG_EVENT_BUBBLE.
lv_event_dsc_t* lv_obj_add_event_cb(lv_obj_t* obj,
                                    lv_event_cb_t event_cb,
                                    lv_event_code_t filter,
                                    void* user_data);
bool lv_obj_remove_event_cb(lv_obj_t* obj, lv_event_cb_t event_cb);
uint32_t lv_obj_remove_event_cb_with_user_data(lv_obj_t* obj,
                                               lv_event_cb_t event_cb,
                                               void* user_data);
uint32_t lv_obj_get_event_count(lv_obj_t* obj);
// Callers in the layout and scroll code stop on any result other than LV_RESULT_OK. That is how a
// SCROLL_BEGIN or SCROLL handler cancels a scroll.
lv_result_t lv_obj_send_event(lv_obj_t* obj, lv_event_code_t event_code, void* param);
// Each class handler passes its own class, so the call moves on to that class's base.
lv_result_t lv_obj_event_base(const lv_obj_class_t* class_p, lv_event_t* e);

void* lv_event_get_target(lv_event_t* e);
void* lv_event_get_current_target(lv_event_t* e);
// The target is the object the event was sent to. The current target is the object whose callbacks
// are running, and the two differ once the event bubbles to a parent.
lv_obj_t* lv_event_get_target_obj(lv_event_t* e);
lv_obj_t* lv_event_get_current_target_obj(lv_event_t* e);
lv_event_code_t lv_event_get_code(lv_event_t* e);
void* lv_event_get_param(lv_event_t* e);
void* lv_event_get_user_data(lv_event_t* e);
// stop_bubbling keeps the event from reaching the parent; stop_processing also skips the current
// object's remaining callbacks.
void lv_event_stop_bubbling(lv_event_t* e);
void lv_event_stop_processing(lv_event_t* e);
// For LV_EVENT_GET_SELF_SIZE: the point to enlarge to the content's size.
lv_point_t* lv_event_get_self_size_info(lv_event_t* e);

#ifdef __cplusplus
}
#endif
