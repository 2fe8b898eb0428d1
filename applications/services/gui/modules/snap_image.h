#pragma once

// The snap image: a still copy of its display's current picture, optionally
// blurred and dimmed, for overlays to fade over. It holds one frame of its
// display. Effects need the RGB888 front display; capturing the back
// display with an effect set stops the system. All calls need the GUI lock.

#include <stdint.h>

#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum : uint8_t {
    SnapImageEffectBlur = 0,  // strength / 127 passes of a 3 x 3 box blur
    SnapImageEffectDim = 1,   // towards black by strength / 255
    SnapImageEffectMax = 2,
} SnapImageEffect;

typedef struct {
    Widget base;
    lv_obj_t* canvas;
    uint8_t* canvas_buf;  // the display's resolution and colour format
    uint8_t effect_strength[SnapImageEffectMax];
} SnapImage;

// Name "widget-snap-image", content-sized.
extern const lv_obj_class_t snap_image_lvgl_class;

SnapImage* snap_image_alloc(Widget* parent);
void snap_image_free(SnapImage* snap_image);
Widget* snap_image_get_base(SnapImage* snap_image);
// For the next capture; 0 turns the effect off.
void snap_image_set_effect(SnapImage* snap_image, SnapImageEffect effect, uint8_t strength);
// Copies the display's picture and applies the effects, Blur before Dim.
void snap_image_capture_display(SnapImage* snap_image);

#ifdef __cplusplus
}
#endif
