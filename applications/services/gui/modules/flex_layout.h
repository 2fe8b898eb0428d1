#pragma once

// A row or column of widgets laid out by LVGL's flex layout. Children
// stretch across the cross axis when created (full width in a column, full
// height in a row) unless the caller sizes them afterwards.

#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum : uint8_t {
    FlexLayoutTypeRow = 0,
    FlexLayoutTypeColumn = 1,
    FlexLayoutTypeMax = 2,
} FlexLayoutType;

// LVGL's flex alignments, same numbers.
typedef enum : uint8_t {
    FlexLayoutAlignStart = 0,
    FlexLayoutAlignEnd = 1,
    FlexLayoutAlignCenter = 2,
    FlexLayoutAlignSpaceEvenly = 3,
    FlexLayoutAlignSpaceAround = 4,
    FlexLayoutAlignSpaceBetween = 5,
    FlexLayoutAlignMax = 6,
} FlexLayoutAlign;

typedef struct FlexLayout {
    Widget base;
} FlexLayout;

// Name "widget-flex-layout", base the widget class, 100% x 100%.
extern const lv_obj_class_t flex_layout_lvgl_class;

FlexLayout* flex_layout_alloc(Widget* parent, FlexLayoutType type);
void flex_layout_free(FlexLayout* layout);
Widget* flex_layout_get_base(FlexLayout* layout);

// The gap between children along the main axis.
void flex_layout_set_spacing(FlexLayout* layout, int32_t spacing);
void flex_layout_set_align(FlexLayout* layout,
                           FlexLayoutAlign main_place,
                           FlexLayoutAlign cross_place,
                           FlexLayoutAlign track_cross_place);
// Nothing happens when `child` is not a direct child of the layout.
void flex_layout_set_child_widget_grow(FlexLayout* layout, Widget* child, uint8_t grow);

#ifdef __cplusplus
}
#endif
