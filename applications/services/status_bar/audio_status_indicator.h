#pragma once

// The sound icon of the status bar: sound on while the volume is above zero,
// sound off otherwise.

#include "services/gui/modules/image.h"
#include "services/gui/modules/widget.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    Widget base;
    Image* sound_on_image;
    Image* sound_off_image;
} AudioStatusIndicator;

// Name "widget-audio-status-indicator", content x content.
extern const lv_obj_class_t audio_status_indicator_lvgl_class;

AudioStatusIndicator* audio_status_indicator_alloc(Widget* parent);
// `volume` 0.0..1.0.
void audio_status_indicator_set_volume(AudioStatusIndicator* indicator, float volume);

#ifdef __cplusplus
}
#endif
