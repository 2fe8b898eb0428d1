/*
 * Shows one display's test patterns full-screen on a canvas in the GUI's top layer and lets the
 * keys change the pattern and the display's brightness, with a status text on the other display.
 * DisplayTest holds the display service's record open for its lifetime and reads the brightness
 * once at construction. Each handled key redraws through show(). The destructor puts the saved
 * brightness back only if a key changed it, then frees the canvas and closes the record.
 */
#include "display_test.h"

#include <algorithm>

#include "services/gui/modules/canvas.h"
#include "text_screen.h"
#include "tovi/core/record.h"

namespace app_kit {

namespace {

constexpr int kBrightnessStep = 10;
constexpr int kBrightnessMax = 100;
// Where stepping starts from when the setting follows the light.
constexpr int kBrightnessFromAuto = 50;

class DisplayTest {
public:
    // target is held by reference, so it must outlive the test. Members initialize in declaration
    // order, which sets saved_brightness_ before brightness_ reads it. A saved value above
    // kBrightnessMax is taken as following the light, so stepping starts at 50.
    explicit DisplayTest(const DisplayTestTarget& target)
        : target_(target),
          service_(tovi_record_open(target.record)),
          saved_brightness_(target.get_brightness(service_)),
          brightness_(saved_brightness_ > kBrightnessMax ? kBrightnessFromAuto
                                                         : saved_brightness_) {
        screen_.locked([&] {
            // The main layer leaves a margin on the back panel; the top
            // layer covers every pixel of both displays.
            Widget* parent = gui_layer_get_root_widget(gui_get_layer(screen_.gui(), GuiLayerIdTop),
                                                       target_.display);
            // The canvas takes the display's full resolution, so every pixel is drawn.
            lv_display_t* display = lv_obj_get_display(&parent->obj);
            width_ = lv_display_get_horizontal_resolution(display);
            height_ = lv_display_get_vertical_resolution(display);
            canvas_ = canvas_alloc(parent, width_, height_);
        });
        screen_.set_input([this](const InputEvent& event) { return on_input(event); });
        show();
    }

    // The canvas is freed here, before the member screen_ is destroyed after this body.
    ~DisplayTest() {
        if(brightness_changed_) target_.set_brightness(service_, saved_brightness_);
        screen_.locked([&] { canvas_free(canvas_); });
        tovi_record_close(target_.record);
    }

    DisplayTest(const DisplayTest&) = delete;
    DisplayTest& operator=(const DisplayTest&) = delete;

    void run() { screen_.run(); }

private:
    bool on_input(const InputEvent& event) {
        if(event.type != InputTypeShort) return false;
        const size_t count = target_.patterns.size();
        switch(event.key) {
        case InputKeyUp:
            // With 4 patterns, Up from index 3 gives 0, and Down from 0 computes (0 + 4 - 1) % 4 =
            // 3; count is added first so the unsigned index never goes below zero.
            index_ = (index_ + 1) % count;
            break;
        case InputKeyDown:
            index_ = (index_ + count - 1) % count;
            break;
        case InputKeyOk:
        case InputKeyStart:
            // Ten points per press, held from 0 to 100: from 50, five presses of Ok reach 100 and
            // further presses stay there.
            brightness_ = std::clamp(
                brightness_ + (event.key == InputKeyOk ? kBrightnessStep : -kBrightnessStep), 0,
                kBrightnessMax);
            target_.set_brightness(service_, static_cast<uint8_t>(brightness_));
            brightness_changed_ = true;
            break;
        default:
            // Unhandled keys, Back among them, go on to the screen.
            return false;
        }
        show();
        return true;
    }

    void show() {
        const DisplayPattern pattern = target_.patterns[index_];
        screen_.locked([&] {
            for(int32_t y = 0; y < height_; y++) {
                for(int32_t x = 0; x < width_; x++) {
                    canvas_draw_pixel(canvas_, x, y,
                                      display_pattern_pixel(pattern, x, y, width_, height_));
                }
            }
            // An empty pass redraws the canvas.
            canvas_draw_begin(canvas_);
            canvas_draw_end(canvas_);
        });
        const char* name = display_pattern_name(pattern);
        if(target_.display == GuiDisplayIdFront) {
            screen_.set_text(GuiDisplayIdBack,
                             "Front display test\n%u/%u %s\nBrightness %d\n\nUp/Down: pattern\n"
                             "Ok/Start: brightness",
                             static_cast<unsigned>(index_ + 1),
                             static_cast<unsigned>(target_.patterns.size()), name, brightness_);
        } else {
            screen_.set_text(GuiDisplayIdFront, "%s\nBright %d", name, brightness_);
        }
    }

    const DisplayTestTarget& target_;
    void* service_;
    const uint8_t saved_brightness_;
    int brightness_;
    bool brightness_changed_ = false;
    size_t index_ = 0;
    TextScreen screen_;
    Canvas* canvas_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace

int32_t run_display_test(const DisplayTestTarget& target) {
    DisplayTest test(target);
    test.run();
    return 0;
}

}  // namespace app_kit
