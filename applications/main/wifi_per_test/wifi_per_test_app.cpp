/*
 * Returns app_screen_show_text's result for a short and a long WiFi-unavailable text.
 */
#include "wifi_per_test_app.h"

#include "services/gui/app_screen.h"

extern "C" int32_t wifi_per_test_app(void* args) {
    (void)args;
    return app_screen_show_text("WiFi\nn/a", "WiFi not available\n\nBack: exit");
}
