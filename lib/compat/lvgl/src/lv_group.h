#pragma once

// Focus groups: an ordered set of objects of which one has the focused state.

#include "lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

lv_group_t* lv_group_create(void);
void lv_group_delete(lv_group_t* group);
// The first object added gets the focus.
void lv_group_add_obj(lv_group_t* group, lv_obj_t* obj);
void lv_group_remove_obj(lv_obj_t* obj);
void lv_group_remove_all_objs(lv_group_t* group);
void lv_group_focus_obj(lv_obj_t* obj);
// Hidden and disabled objects are skipped; without wrap the focus stays at
// the ends.
void lv_group_focus_next(lv_group_t* group);
void lv_group_focus_prev(lv_group_t* group);
lv_obj_t* lv_group_get_focused(const lv_group_t* group);
void lv_group_set_wrap(lv_group_t* group, bool en);
bool lv_group_get_wrap(lv_group_t* group);
void lv_group_set_editing(lv_group_t* group, bool edit);
bool lv_group_get_editing(const lv_group_t* group);
uint32_t lv_group_get_obj_count(lv_group_t* group);

#ifdef __cplusplus
}
#endif
