/*
 * Shows the context text, or a fixed greeting when it is null.
 */
#include "message_app.h"

#include "services/gui/app_screen.h"

extern "C" int32_t message_app(void* context) {
    const char* text = context ? static_cast<const char*>(context) : "Hello There";
    return app_screen_show_text(text, nullptr);
}
