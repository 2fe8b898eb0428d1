/*
 * Runs the shared display test on the back display with four patterns. It reaches the back display
 * service through lambdas that cast the opened record to BackDisplaySrv.
 */
#include "back_display_test.h"

#include <array>

#include "main/app_kit/display_test.h"
#include "services/back_display/back_display.h"

namespace {

constexpr std::array kPatterns = {
    DisplayPatternGrayRamp,
    DisplayPatternCheckerboard,
    DisplayPatternWhite,
    DisplayPatternBlack,
};

}  // namespace

extern "C" int32_t back_display_test(void* args) {
    (void)args;
    // Static, since run_display_test keeps a reference to the target for the whole test.
    static constexpr app_kit::DisplayTestTarget kTarget = {
        GuiDisplayIdBack,
        kPatterns,
        RECORD_BACK_DISPLAY,
        [](void* service) {
            return back_display_get_brightness(static_cast<BackDisplaySrv*>(service));
        },
        [](void* service, uint8_t brightness) {
            back_display_set_brightness(static_cast<BackDisplaySrv*>(service), brightness);
        },
    };
    return app_kit::run_display_test(kTarget);
}
