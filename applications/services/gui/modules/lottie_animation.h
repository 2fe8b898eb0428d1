#pragma once

// The Lottie animation widget: a canvas that shows the frames the Lottie
// service renders for it. Nothing shows until a source is set; from then on
// the frames follow at the animation's own rate until the widget is freed.
// All calls need the GUI lock; the frames arrive on the service's thread,
// which takes the GUI lock itself and skips a frame it cannot have within
// 16 ms (requests to the service are made under the GUI lock).

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "services/gui/gui.h"
#include "services/lottie/lottie.h"
#include "widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    lv_obj_t* canvas;        // shows canvas_buf, hidden without a source
    uint32_t* canvas_buf;    // ARGB8888 premultiplied; owned, or null
    size_t canvas_buf_size;  // bytes
    LottieServiceTask* lottie_task;
    Gui* gui;  // whose lock the frames take
} LottieAnimation;

// Name "widget-lottie-animation", content-sized.
extern const lv_obj_class_t lottie_animation_lvgl_class;

LottieAnimation* lottie_animation_alloc(Widget* parent);
void lottie_animation_free(LottieAnimation* lottie_animation);
Widget* lottie_animation_get_base(LottieAnimation* lottie_animation);

// Loads `file_path` (a full storage path) at the animation's own size and
// starts it. False (the widget then empty) when the service refuses it.
bool lottie_animation_set_source(LottieAnimation* lottie_animation, const char* file_path);
// As above, scaled to the largest size of its shape within the box.
bool lottie_animation_set_source_fit(LottieAnimation* lottie_animation,
                                     const char* file_path,
                                     uint16_t box_width,
                                     uint16_t box_height);
// lottie_service_task_override_slot for the widget's animation.
bool lottie_animation_override_slot(LottieAnimation* lottie_animation, const char* slot_str);

#ifdef __cplusplus
}
#endif
