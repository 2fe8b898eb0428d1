#include "lottie_player_app.h"

#include "services/gui/app_screen.h"

extern "C" int32_t lottie_player_app(void* args) {
    (void)args;
    return app_screen_show_text("Lottie\nnot ready",
                                "Lottie player not available yet\n\nBack: exit");
}
