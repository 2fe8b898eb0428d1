#pragma once

// The Lottie player, a test application: lists the ".json" files in
// "/ext/apps_assets/lottie_player/" and plays the one picked on both
// displays at once, each copy scaled to fit its display and centred. While
// it plays, the encoder (Up, Down) and Ok switch to the next or previous
// file and Back returns to the list; in the list Back ends the application.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t lottie_player_app(void* args);

#ifdef __cplusplus
}
#endif
