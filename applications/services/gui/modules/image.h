#pragma once

// The image widget: a still picture from storage, LVGL's ".bin" image file
// or PNG. A file that cannot be read or decoded shows the 9 x 9
// placeholder. All calls need the GUI lock.

#include <stdbool.h>

#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    lv_obj_t* image;
} Image;

// Name "widget-image", content-sized.
extern const lv_obj_class_t image_lvgl_class;

Image* image_alloc(Widget* parent);
void image_free(Image* image);
Widget* image_get_base(Image* image);
// False when the picture was refused and the placeholder shows instead.
bool image_set_source(Image* image, const char* path);

#ifdef __cplusplus
}
#endif
