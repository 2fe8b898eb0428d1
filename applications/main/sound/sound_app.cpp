/*
 * Plays the card's sound files and sets the audio volume in tenths. SoundApp opens the audio
 * record, builds a text screen and a file picker over the assets folder, and routes the picker's
 * choose and stop callbacks to play and stop. Its own input handler switches a volume mode on a
 * Long Start. Every change of state ends in show, which rewrites the front status and decides
 * whether the back shows text or the list.
 */
#include "sound_app.h"

#include <algorithm>
#include <cmath>

#include "main/app_kit/file_picker.h"
#include "main/app_kit/text_screen.h"
#include "services/audio/audio.h"
#include "tovi/core/record.h"

namespace {

constexpr int kVolumeSteps = 10;

class SoundApp {
public:
    // Members start in declaration order, not list order. So audio_ is open before volume_steps_
    // asks it for the volume, and screen_ exists before picker_ takes it. For example, a stored
    // 0.74 gives lround(7.4) = 7 steps.
    SoundApp()
        : audio_(static_cast<Audio*>(tovi_record_open(RECORD_AUDIO))),
          volume_steps_(static_cast<int>(std::lround(audio_get_volume(audio_) * kVolumeSteps))),
          screen_(),
          picker_(
              screen_,
              app_kit::kAssetsFolder,
              app_kit::find_files(app_kit::kAssetsFolder, ".snd"),
              [this](size_t index) { play(index); },
              [this] { stop(); }) {
        screen_.set_input([this](const InputEvent& event) { return on_input(event); });
        show();
    }

    // Playback is stopped before the record closes, so no sound outlives the app.
    ~SoundApp() {
        audio_stop(audio_);
        tovi_record_close(RECORD_AUDIO);
    }

    SoundApp(const SoundApp&) = delete;
    SoundApp& operator=(const SoundApp&) = delete;

    void run() { screen_.run(); }

private:
    void play(size_t index) {
        status_ = audio_play_file(audio_, picker_.path(index).c_str()) ? "Playing" : "Failed";
        show();
    }

    void stop() {
        audio_stop(audio_);
        status_ = "Stopped";
        show();
    }

    // The list takes Up, Down, Ok and a Short Start while it shows; in the
    // volume mode it is hidden and these come here.
    bool on_input(const InputEvent& event) {
        if(event.key == InputKeyStart && event.type == InputTypeLong) {
            volume_mode_ = !volume_mode_;
            // The list returns only when leaving volume mode and there are files. With none it
            // stays hidden and show puts the notice on the back.
            picker_.set_visible(!volume_mode_ && picker_.size() > 0);
            show();
            return true;
        }
        // Outside volume mode, and for any event that is not Short, input is left to the list.
        if(!volume_mode_ || event.type != InputTypeShort) return false;
        if(event.key == InputKeyStart) {
            stop();
            return true;
        }
        if(event.key != InputKeyUp && event.key != InputKeyDown) return false;
        // Clamped to 0..10, so Up at 10 stays at 10. The volume sent is steps / 10: 7 steps gives
        // 0.7.
        volume_steps_ =
            std::clamp(volume_steps_ + (event.key == InputKeyUp ? 1 : -1), 0, kVolumeSteps);
        audio_set_volume(audio_, static_cast<float>(volume_steps_) / kVolumeSteps);
        show();
        return true;
    }

    void show() {
        // Integer percent: 7 steps gives 7 * 100 / 10 = 70.
        const int percent = volume_steps_ * 100 / kVolumeSteps;
        screen_.set_text(GuiDisplayIdFront, "%s\nVol %d%%", status_, percent);
        if(volume_mode_) {
            screen_.set_text(GuiDisplayIdBack,
                             "Volume %d%%\n\nUp/Down: volume\nStart: stop\nHold Start: list",
                             percent);
        } else if(picker_.size() == 0) {
            screen_.set_text(GuiDisplayIdBack, "No .snd files in\n%s\n\nHold Start: volume",
                             app_kit::kAssetsFolder);
        }
        // The back text shows only when there is no list to show: in volume mode or with no files.
        screen_.set_visible(GuiDisplayIdBack, volume_mode_ || picker_.size() == 0);
    }

    Audio* audio_;
    int volume_steps_;
    const char* status_ = "Stopped";
    bool volume_mode_ = false;
    app_kit::TextScreen screen_;
    app_kit::FilePicker picker_;
};

}  // namespace

extern "C" int32_t sound_app(void* args) {
    (void)args;
    SoundApp app;
    app.run();
    return 0;
}
