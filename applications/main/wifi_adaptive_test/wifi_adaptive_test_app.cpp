/*
 * Returns app_kit::show_message's result for a short and a long WiFi-unavailable text.
 */
#include "wifi_adaptive_test_app.h"

#include "main/app_kit/text_screen.h"

extern "C" int32_t wifi_adaptive_test_app(void* args) {
    (void)args;
    return app_kit::show_message("WiFi\nn/a", "WiFi not available");
}
