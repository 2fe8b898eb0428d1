#pragma once

// A text label: a widget holding an LVGL label that shows the widget's own
// copy of the text. The widget sizes itself to the text by default; a size
// set on the widget carries over to the inner label, so text wraps and
// aligns inside it. Font and colour come from the display's theme.

#include "tovi/core/string.h"
#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

// LVGL's text alignments, same numbers.
typedef enum : uint8_t {
    TextAlignAuto = 0,
    TextAlignLeft = 1,
    TextAlignCenter = 2,
    TextAlignRight = 3,
    TextAlignMax = 4,
} TextAlign;

typedef struct Label {
    Widget base;
    lv_obj_t* label;
    ToviString* text;  // shown by the inner label without a second copy
} Label;

// Name "widget-label", base the widget class, content x content; the theme
// rows of the widget class apply before its own.
extern const lv_obj_class_t label_lvgl_class;

Label* label_alloc(Widget* parent);
void label_free(Label* label);
Widget* label_get_base(Label* label);

void label_set_text(Label* label, const char* text);
void label_set_text_fmt(Label* label, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void label_set_line_spacing(Label* label, int32_t spacing);
void label_set_text_align(Label* label, TextAlign align);

#ifdef __cplusplus
}
#endif
