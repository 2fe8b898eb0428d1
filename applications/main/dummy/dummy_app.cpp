/*
 * Passes the context text, or "Dummy" when it is null, as both texts to app_screen_show_text and
 * returns its result.
 */
#include "dummy_app.h"

#include "services/gui/app_screen.h"

extern "C" int32_t dummy_app(void* context) {
    const char* text = context ? static_cast<const char*>(context) : "Dummy";
    return app_screen_show_text(text, text);
}
