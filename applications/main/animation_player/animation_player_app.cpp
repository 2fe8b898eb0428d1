/*
 * Lists the .anim files found under the assets folder on the back display and plays the picked one
 * on the front display. The FilePicker posts the picked index back, so play() runs in the
 * application's thread, where it hides the list and allocates an AnimImage on the front root. A
 * short Back while playing frees the image and shows the list again; with no image, Back is left
 * to the screen, which ends the application.
 */
#include "animation_player_app.h"

#include "main/app_kit/file_picker.h"
#include "main/app_kit/text_screen.h"
#include "services/gui/modules/anim_image.h"

namespace {

class AnimationPlayer {
public:
    // picker_ is built after screen_, which is declared first and so already exists. The file
    // search runs once, so files added later are not listed until the next start.
    AnimationPlayer()
        : picker_(screen_,
                  app_kit::kAssetsFolder,
                  app_kit::find_files(app_kit::kAssetsFolder, ".anim"),
                  [this](size_t index) { play(index); }) {
        screen_.set_input([this](const InputEvent& event) { return on_input(event); });
        show_list();
    }

    ~AnimationPlayer() { stop_playing(); }

    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    void run() { screen_.run(); }

private:
    void show_list() {
        picker_.set_visible(true);
        if(picker_.size() == 0) {
            screen_.set_text(GuiDisplayIdFront, "No anims");
            screen_.set_text(GuiDisplayIdBack, "No .anim files in\n%s\n\nBack: exit",
                             app_kit::kAssetsFolder);
        } else {
            screen_.set_text(GuiDisplayIdFront, "%u anims", static_cast<unsigned>(picker_.size()));
            screen_.set_visible(GuiDisplayIdBack, false);
        }
    }

    void play(size_t index) {
        picker_.set_visible(false);
        screen_.set_text(GuiDisplayIdFront, "%s", "");
        screen_.set_text(GuiDisplayIdBack, "Playing\n%s\n\nBack: list", picker_.name(index));
        screen_.set_visible(GuiDisplayIdBack, true);
        screen_.locked([&] {
            animation_ = anim_image_alloc(screen_.root(GuiDisplayIdFront));
            anim_image_set_source(animation_, picker_.path(index).c_str());
        });
    }

    void stop_playing() {
        if(!animation_) return;
        // Freed under the GUI lock, and animation_ is reset so a second call, as from the
        // destructor, does nothing.
        screen_.locked([&] { anim_image_free(animation_); });
        animation_ = nullptr;
    }

    // While playing, Back returns to the list; in the list it ends the screen.
    bool on_input(const InputEvent& event) {
        if(!animation_ || event.key != InputKeyBack || event.type != InputTypeShort) return false;
        stop_playing();
        show_list();
        return true;
    }

    app_kit::TextScreen screen_;
    app_kit::FilePicker picker_;
    AnimImage* animation_ = nullptr;
};

}  // namespace

extern "C" int32_t animation_player_app(void* args) {
    (void)args;
    AnimationPlayer player;
    player.run();
    return 0;
}
