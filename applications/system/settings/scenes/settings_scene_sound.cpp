// The volume as a slider on each display, in steps of 5 %. The front slider
// reports each change; the back one takes the same keys and stays in step.
// Each new value is set and the change sound played at it.

#include <cmath>

#include "system/settings/scenes/settings_scene.h"
#include "system/settings/settings_app_i.h"
#include "system/settings/views/slider_view.h"

namespace {

constexpr const char* kChangeSound = SETTINGS_SOUNDS_PATH "volume_change.snd";
constexpr int32_t kStep = 5;
constexpr Color kGradientStart = {.b = 0x24, .g = 0x42, .r = 0x10};
constexpr Color kGradientEnd = {.b = 0x4A, .g = 0xA3, .r = 0x16};

struct SettingsSceneSound {
    SliderView* front_slider;
    SliderView* back_slider;
};

// GUI thread.
void on_value(int32_t value, void* context) {
    settings_send_custom_event(static_cast<SettingsApp*>(context), static_cast<uint32_t>(value));
}

// The speaker with sound from 1 % on, crossed out at 0.
SliderView* slider(Widget* window, int32_t value, const char* on_image, const char* off_image) {
    SliderView* view = slider_view_alloc(window);
    slider_view_set_range(view, 0, 100);
    slider_view_set_step(view, kStep);
    slider_view_set_value(view, value);
    slider_view_set_suffix(view, "%");
    slider_view_add_level_image(view, 1, on_image);
    slider_view_add_level_image(view, 0, off_image);
    return view;
}

}  // namespace

void settings_scene_sound_on_enter(void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneSound>(app);
    const auto volume = static_cast<int32_t>(std::lround(audio_get_volume(app->audio) * 100.0f));
    gui_lock(app->gui);
    state->front_slider =
        slider(app->front_scene_window, volume, SETTINGS_IMAGES_PATH "sound_on_front_7x7.bin",
               SETTINGS_IMAGES_PATH "sound_off_front_7x7.bin");
    slider_view_set_bar_gradient(state->front_slider, kGradientStart, kGradientEnd);
    slider_view_set_callback(state->front_slider, on_value, app);
    state->back_slider =
        slider(app->back_scene_window, volume, SETTINGS_IMAGES_PATH "sound_on_back_12x12.bin",
               SETTINGS_IMAGES_PATH "sound_off_back_12x12.bin");
    gui_unlock(app->gui);
}

bool settings_scene_sound_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    if(event->type == SceneManagerEventTypeBack) {
        settings_pop_location(app);
        return false;
    }
    if(event->event > 100) return false;
    audio_set_volume(app->audio, static_cast<float>(event->event) * 0.01f);
    // A missing sound is silence; the audio service logs why.
    audio_play_file(app->audio, kChangeSound);
    return true;
}

void settings_scene_sound_on_exit(void* context) {
    auto* app = static_cast<SettingsApp*>(context);
    auto* state = settings_scene_state<SettingsSceneSound>(app);
    gui_lock(app->gui);
    slider_view_free(state->front_slider);
    slider_view_free(state->back_slider);
    gui_unlock(app->gui);
    *state = {};
}

const Scene settings_scene_sound = {settings_scene_sound_on_enter, settings_scene_sound_on_exit,
                                    settings_scene_sound_on_event, sizeof(SettingsSceneSound)};
