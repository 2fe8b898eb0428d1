#include "settings_app.h"

#include "services/gui/app_screen.h"

extern "C" int32_t settings_app(void* context) {
    (void)context;
    return app_screen_show_text("Settings", "Settings\nnot available yet");
}
