#pragma once

// The Lottie player: says that it is not available yet.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t lottie_player_app(void* args);

#ifdef __cplusplus
}
#endif
