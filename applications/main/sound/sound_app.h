#pragma once

// The sound application: the ".snd" files of the card in a list on the back
// display; Ok plays the chosen one, Start stops, and a Long Start switches to
// the volume, which Up and Down then change in tenths.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t sound_app(void* args);

#ifdef __cplusplus
}
#endif
