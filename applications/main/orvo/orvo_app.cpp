#include "orvo_app.h"

#include "services/gui/app_screen.h"

extern "C" int32_t orvo_app(void* context) {
    // The timer's screens replace this placeholder.
    (void)context;
    return app_screen_show_text("Orvo", "Orvo");
}
