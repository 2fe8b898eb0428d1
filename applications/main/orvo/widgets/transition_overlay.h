#pragma once

// The transition overlay on the front display, over every scene change:
// shown before the change with a frozen copy of the old screen, started
// after it to cover the old picture with a colour or a mask animation,
// reveal the new scene beneath and hide itself. The Press effect dips the
// old picture (and the window that holds the scenes) by a few pixels. All
// calls need the GUI lock.

#include "main/orvo/orvo_presets.h"
#include "services/gui/modules/anim_image.h"
#include "services/gui/modules/snap_image.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    SnapImage* snap;       // the old screen
    AnimImage* mask;       // the Mask type's animation
    lv_obj_t* color;       // the Color type's cover, 100% x 100%
    Widget* press_widget;  // moved with the snapshot by the Press effect; may be null
    TransitionOverlayPreset preset;
} TransitionOverlay;

// Name "widget-transition-overlay", base the widget class, 100% x 100%.
extern const lv_obj_class_t transition_overlay_lvgl_class;

TransitionOverlay* transition_overlay_alloc(Widget* parent);
void transition_overlay_free(TransitionOverlay* overlay);
// Copied. A Mask preset needs the Multiply or Add blend mode; blend modes
// outside the table stop the system.
void transition_overlay_set_preset(TransitionOverlay* overlay,
                                   const TransitionOverlayPreset* preset);
void transition_overlay_set_pressed_widget(TransitionOverlay* overlay, Widget* widget);
// Before the scene change: freezes the current picture and shows it.
void transition_overlay_show(TransitionOverlay* overlay);
// After the scene change: plays the transition and hides the overlay at its
// end. Nothing happens unless the overlay is shown.
void transition_overlay_start(TransitionOverlay* overlay);

#ifdef __cplusplus
}
#endif
