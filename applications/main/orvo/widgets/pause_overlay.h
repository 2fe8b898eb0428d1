#pragma once

// The pause overlay on the front display: the paused screen frozen, blurred
// and darkened, a blinking pause sign with "PAUSED" dropping into place,
// and a mask animation added over it all. Hidden at creation and again when
// its fade-out ends. All calls need the GUI lock.

#include <stdbool.h>

#include "services/gui/modules/anim_image.h"
#include "services/gui/modules/flex_layout.h"
#include "services/gui/modules/image.h"
#include "services/gui/modules/snap_image.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    SnapImage* snap;     // the screen as it was, blurred and dimmed
    AnimImage* mask;     // played once, added to what lies below
    FlexLayout* layout;  // pause_img and "PAUSED"
    Image* pause_img;
} PauseOverlay;

// Name "widget-pause-overlay", base the widget class, 100% x 100%.
extern const lv_obj_class_t pause_overlay_lvgl_class;

PauseOverlay* pause_overlay_alloc(Widget* parent);
void pause_overlay_free(PauseOverlay* overlay);
// Showing captures the display first; hiding fades the overlay out.
void pause_overlay_show(PauseOverlay* overlay, bool show);

#ifdef __cplusplus
}
#endif
