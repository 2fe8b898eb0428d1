#pragma once

#include "../lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

// The gap, in blanks, after which a circularly scrolling text starts again.
#define LV_LABEL_WAIT_CHAR_COUNT 3

typedef enum {
    LV_LABEL_LONG_WRAP,
    LV_LABEL_LONG_DOT,
    LV_LABEL_LONG_SCROLL,
    LV_LABEL_LONG_SCROLL_CIRCULAR,
    LV_LABEL_LONG_CLIP,
} lv_label_long_mode_t;

extern const lv_obj_class_t lv_label_class;

// The text is empty after creation.
lv_obj_t* lv_label_create(lv_obj_t* parent);
// Copies the text; NULL refreshes the current text.
void lv_label_set_text(lv_obj_t* obj, const char* text);
void lv_label_set_text_fmt(lv_obj_t* obj, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// The text is shown without copying and must outlive the label.
void lv_label_set_text_static(lv_obj_t* obj, const char* text);
char* lv_label_get_text(const lv_obj_t* obj);
// The scroll modes keep lines whole and, while the text (one block of all its
// lines) is wider than the content area, or else taller, move it with an
// animation: back and forth, or round and round with its start following its
// end after LV_LABEL_WAIT_CHAR_COUNT blanks. The anim_duration style sets
// the time of one way (a time, or a speed from lv_anim_speed_clamped); LVGL's
// default speed is 40 px/s. A new text, size or mode starts the way anew.
void lv_label_set_long_mode(lv_obj_t* obj, lv_label_long_mode_t long_mode);
lv_label_long_mode_t lv_label_get_long_mode(const lv_obj_t* obj);
// With recolouring on, "#RRGGBB text#" shows `text` in that colour; the
// commands take no room ("##" shows one '#').
void lv_label_set_recolor(lv_obj_t* obj, bool en);
bool lv_label_get_recolor(const lv_obj_t* obj);

#ifdef __cplusplus
}
#endif
