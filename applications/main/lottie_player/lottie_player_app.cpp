/*
 * Lists the .json files of one folder in a FilePicker and plays the picked file on both displays.
 * Picking calls play, which frees any running animations and hides the picker. It then makes one
 * LottieAnimation per display, sized to that display's root. animations_ holds them, and a
 * non-null front entry means a file is playing. The input callback acts only while playing; Back
 * frees the animations and shows the list again.
 */
#include "lottie_player_app.h"

#include <array>

#include "main/app_kit/file_picker.h"
#include "main/app_kit/text_screen.h"
#include "services/gui/modules/lottie_animation.h"

namespace {

// The full path, not "/assets": the Lottie service opens the files in its
// own thread, where the alias would name the service's folder.
constexpr const char* kFolder = "/ext/apps_assets/lottie_player";

class LottiePlayer {
public:
    LottiePlayer()
        : picker_(screen_, kFolder, app_kit::find_files(kFolder, ".json"), [this](size_t index) {
              play(index);
          }) {
        screen_.set_input([this](const InputEvent& event) { return on_input(event); });
        show_list();
    }

    ~LottiePlayer() { stop_playing(); }

    LottiePlayer(const LottiePlayer&) = delete;
    LottiePlayer& operator=(const LottiePlayer&) = delete;

    void run() { screen_.run(); }

private:
    void show_list() {
        picker_.set_visible(true);
        // With no files, the back display keeps an explanation. Otherwise the back display is
        // hidden while the list shows.
        if(picker_.size() == 0) {
            screen_.set_text(GuiDisplayIdFront, "No Lottie");
            screen_.set_text(GuiDisplayIdBack, "No .json files in\n%s\n\nBack: exit", kFolder);
        } else {
            screen_.set_text(GuiDisplayIdFront, "%u Lottie", static_cast<unsigned>(picker_.size()));
            screen_.set_visible(GuiDisplayIdBack, false);
        }
    }

    void play(size_t index) {
        stop_playing();
        picker_.set_visible(false);
        current_ = index;
        // Starts true and is combined with each display's result, so a failure on either display
        // shows the error.
        bool played = true;
        screen_.locked([&] {
            for(size_t display = 0; display < GuiDisplayIdMax; display++) {
                Widget* root = screen_.root(static_cast<GuiDisplayId>(display));
                LottieAnimation* animation = lottie_animation_alloc(root);
                widget_set_align(lottie_animation_get_base(animation), AlignCenter);
                // The call comes first in the &&, so it runs for every display even after an
                // earlier failure.
                played = lottie_animation_set_source_fit(
                             animation, picker_.path(index).c_str(),
                             static_cast<uint16_t>(widget_get_width(root)),
                             static_cast<uint16_t>(widget_get_height(root))) &&
                         played;
                // Stored even when loading failed, so playing() stays true and Back still returns
                // to the list.
                animations_[display] = animation;
            }
        });
        screen_.set_text(GuiDisplayIdFront, "%s", played ? "" : "Error");
        screen_.set_text(GuiDisplayIdBack, "%s", played ? "" : "Cannot play this file");
        // Shown again for playback, since show_list hid it when there were files.
        screen_.set_visible(GuiDisplayIdBack, true);
    }

    void stop_playing() {
        screen_.locked([&] {
            // Null entries are skipped and every entry is reset to null. A second call, such as
            // the destructor's after Back, therefore frees nothing twice.
            for(LottieAnimation*& animation : animations_) {
                if(animation) lottie_animation_free(animation);
                animation = nullptr;
            }
        });
    }

    bool playing() const { return animations_[GuiDisplayIdFront] != nullptr; }

    // While playing, Back returns to the list and the encoder and Ok step
    // through the files; in the list Back ends the screen.
    bool on_input(const InputEvent& event) {
        // In the list, every key passes on, so Back there reaches the screen.
        if(!playing() || event.type != InputTypeShort) return false;
        const size_t count = picker_.size();
        switch(event.key) {
        case InputKeyBack:
            stop_playing();
            show_list();
            return true;
        case InputKeyDown:
        case InputKeyOk:
            // Wraps: with 3 files, Ok on the last file (index 2) plays index 0.
            play((current_ + 1) % count);
            return true;
        case InputKeyUp:
            // Adding count first keeps the unsigned index from going below zero: from 0 with 3
            // files, Up plays index 2.
            play((current_ + count - 1) % count);
            return true;
        default:
            return false;
        }
    }

    app_kit::TextScreen screen_;
    app_kit::FilePicker picker_;
    // One animation per display, indexed by GuiDisplayId; all entries are null when nothing plays.
    std::array<LottieAnimation*, GuiDisplayIdMax> animations_{};
    // The index of the file now playing, the base for the next and previous steps.
    size_t current_ = 0;
};

}  // namespace

extern "C" int32_t lottie_player_app(void* args) {
    (void)args;
    LottiePlayer player;
    player.run();
    return 0;
}
