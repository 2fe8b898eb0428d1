#pragma once

// The Start scene's animated menu on the front display: two items in one
// animation file, each as `idle_frames` frames at rest followed by
// `transition_frames` frames of leaving it. Up and Down move between the
// items through their transitions; Ok and Start choose. All calls need the
// GUI lock.

#include <stdbool.h>
#include <stdint.h>

#include "services/gui/modules/anim_image.h"

#ifdef __cplusplus
extern "C" {
#endif

// `index` is the chosen item, 0 or 1.
typedef void (*AnimMenuCallback)(uint32_t index, void* context);

typedef struct {
    AnimImage base;
    AnimMenuCallback callback;  // null for none
    void* context;
    uint32_t idle_frames;
    uint32_t transition_frames;
    uint32_t current_idx;  // 0 or 1
} AnimMenu;

// Name "widget-anim-menu", base the animated image's class.
extern const lv_obj_class_t anim_menu_lvgl_class;

AnimMenu* anim_menu_alloc(Widget* parent);
void anim_menu_free(AnimMenu* menu);
// Loads the file and plays item 0 at rest. Both counts must be above 0.
// False (the placeholder shown) when the file cannot be played.
bool anim_menu_set_source(AnimMenu* menu,
                          const char* path,
                          uint32_t idle_frames,
                          uint32_t transition_frames);
void anim_menu_set_callback(AnimMenu* menu, AnimMenuCallback callback, void* context);

#ifdef __cplusplus
}
#endif
