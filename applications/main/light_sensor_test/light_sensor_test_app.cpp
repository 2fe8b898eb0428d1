/*
 * Every 250 ms, reads the mean lux, the instant lux and the light level and writes them to both
 * displays, until the screen ends.
 */
#include "light_sensor_test_app.h"

#include "main/app_kit/text_screen.h"
#include "services/light_sensor/light_sensor.h"

namespace {

constexpr uint32_t kRefreshMs = 250;

}  // namespace

extern "C" int32_t light_sensor_test_app(void* args) {
    (void)args;
    app_kit::TextScreen screen;
    screen.every(kRefreshMs, [&] {
        const double lux = light_sensor_get_lux();
        const double instant = light_sensor_get_lux_instant();
        const unsigned level = light_sensor_get_light_level();
        // The front rounds lux to a whole number, e.g. 123.6 shows as "124 lx"; the back shows one
        // decimal.
        screen.set_text(GuiDisplayIdFront, "%.0f lx\nLevel %u", lux, level);
        screen.set_text(GuiDisplayIdBack,
                        "Light sensor\nMean %.1f lx\nNow %.1f lx\nLevel %u of 10\n\nBack: exit",
                        lux, instant, level);
    });
    screen.run();
    return 0;
}
