#pragma once

// The animation player: the ".anim" files of the card in a list on the back
// display; Ok plays the chosen one on the front, Back returns to the list.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t animation_player_app(void* args);

#ifdef __cplusplus
}
#endif
