/*
 * Runs the shared display test on the front display with six patterns. Brightness is read and set
 * through the front display service named by its record.
 */
#include "front_display_test_app.h"

#include <array>

#include "main/app_kit/display_test.h"
#include "services/front_display/front_display.h"

namespace {

constexpr std::array kPatterns = {
    DisplayPatternRed,   DisplayPatternGreen,     DisplayPatternBlue,
    DisplayPatternWhite, DisplayPatternColorRamp, DisplayPatternCheckerboard,
};

}  // namespace

extern "C" int32_t front_display_test_app(void* args) {
    (void)args;
    // Static storage keeps the target valid for as long as run_display_test uses it. Each lambda
    // casts the void pointer it is given back to FrontDisplaySrv.
    static constexpr app_kit::DisplayTestTarget kTarget = {
        GuiDisplayIdFront,
        kPatterns,
        RECORD_FRONT_DISPLAY,
        [](void* service) {
            return front_display_get_brightness_setting(static_cast<FrontDisplaySrv*>(service));
        },
        [](void* service, uint8_t brightness) {
            front_display_set_brightness(static_cast<FrontDisplaySrv*>(service), brightness);
        },
    };
    return app_kit::run_display_test(kTarget);
}
