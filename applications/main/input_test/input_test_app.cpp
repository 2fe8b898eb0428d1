/*
 * Shows each key event on both displays with a running count until a Long press of Back. A
 * DesktopPin is constructed first, so it is destroyed last, and it keeps the current app pinned on
 * the desktop for the whole run. The input callback takes every event, so none reaches the
 * screen's own handling, and it stops the screen itself.
 */
#include "input_test_app.h"

#include <cstring>

#include "main/app_kit/text_screen.h"
#include "services/desktop/desktop.h"
#include "tovi/core/record.h"

namespace {

// The mode switch is one of the keys under test: while this runs, the
// desktop must not act on it.
class DesktopPin {
public:
    DesktopPin() {
        // Without a desktop record, nothing is pinned and desktop_ stays null, so the destructor
        // does nothing.
        if(!tovi_record_exists(RECORD_DESKTOP)) return;
        desktop_ = static_cast<Desktop*>(tovi_record_open(RECORD_DESKTOP));
        desktop_pin_current_app(desktop_, true);
    }
    ~DesktopPin() {
        if(!desktop_) return;
        desktop_pin_current_app(desktop_, false);
        tovi_record_close(RECORD_DESKTOP);
    }
    DesktopPin(const DesktopPin&) = delete;
    DesktopPin& operator=(const DesktopPin&) = delete;

private:
    Desktop* desktop_ = nullptr;
};

// "InputKeyOk" -> "Ok", "InputTypeShort" -> "Short".
const char* short_name(const char* name, const char* prefix) {
    // Strips prefix only when name starts with it; otherwise name comes back unchanged.
    const size_t length = strlen(prefix);
    return strncmp(name, prefix, length) == 0 ? name + length : name;
}

}  // namespace

extern "C" int32_t input_test_app(void* args) {
    (void)args;
    // Declared before the screen so it outlives the screen and unpins only after the screen is
    // gone.
    DesktopPin pin;
    app_kit::TextScreen screen;
    uint32_t count = 0;
    screen.set_text(GuiDisplayIdFront, "Press keys");
    screen.set_text(GuiDisplayIdBack, "Input test\nEvents: 0\n\nHold Back to exit");
    // Every event is shown and taken, Back too: only a Long Back ends.
    screen.set_input([&](const InputEvent& event) {
        const char* key = short_name(input_get_key_name(event.key), "InputKey");
        const char* type = short_name(input_get_type_name(event.type), "InputType");
        count++;
        screen.set_text(GuiDisplayIdFront, "%s %s\n#%lu", key, type,
                        static_cast<unsigned long>(count));
        screen.set_text(GuiDisplayIdBack,
                        "Input test\n%s %s\nSequence %lu\nEvents: %lu\n\n"
                        "Hold Back to exit",
                        key, type, static_cast<unsigned long>(event.sequence_number),
                        static_cast<unsigned long>(count));
        // Stops only after the Long Back event has been written, so it still shows on both
        // displays.
        if(event.key == InputKeyBack && event.type == InputTypeLong) screen.stop();
        // Returning true marks each event as handled.
        return true;
    });
    screen.run();
    return 0;
}
