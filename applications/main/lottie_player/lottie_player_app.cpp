#include "lottie_player_app.h"

#include "main/app_kit/text_screen.h"

extern "C" int32_t lottie_player_app(void* args) {
    (void)args;
    return app_kit::show_message("Lottie\nnot ready", "Lottie player not available yet");
}
