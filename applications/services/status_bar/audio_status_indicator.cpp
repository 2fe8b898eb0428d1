/*
 * Defines the sound indicator: its LVGL constructor adds two icons to the widget base and hides
 * the sound-off one, so a new indicator shows sound on. set_volume then shows exactly one of the
 * two icons.
 */
#include "audio_status_indicator.h"

#include "status_indicator.h"
#include "tovi/core/check.h"

namespace {

void audio_status_indicator_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    // The cast holds because the class record is sized for AudioStatusIndicator and its base
    // widget is the first field.
    auto* indicator = reinterpret_cast<AudioStatusIndicator*>(obj);
    indicator->sound_on_image = status_indicator_add_icon(&indicator->base, "sound_on_8x8.bin");
    indicator->sound_off_image = status_indicator_add_icon(&indicator->base, "sound_off_8x8.bin");
    widget_set_visible(image_get_base(indicator->sound_off_image), false);
}

}  // namespace

extern "C" {

const lv_obj_class_t audio_status_indicator_lvgl_class =
    status_indicator_class("widget-audio-status-indicator",
                           sizeof(AudioStatusIndicator),
                           audio_status_indicator_constructor);

AudioStatusIndicator* audio_status_indicator_alloc(Widget* parent) {
    return status_indicator_create<AudioStatusIndicator>(&audio_status_indicator_lvgl_class,
                                                         parent);
}

void audio_status_indicator_set_volume(AudioStatusIndicator* indicator, float volume) {
    tovi_check(indicator);
    // Only a positive volume counts as sound on: 0.0 shows sound off and 0.01 sound on. A NaN also
    // compares false and shows sound off.
    const bool sound_on = volume > 0.0f;
    widget_set_visible(image_get_base(indicator->sound_on_image), sound_on);
    widget_set_visible(image_get_base(indicator->sound_off_image), !sound_on);
}

}  // extern "C"
