#pragma once

// The settings application: the sound volume and the displays' brightness,
// set on the device itself, on both displays at once. The Settings position
// of the mode switch starts it; it runs until the switch moves on.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body (the "Settings" row): builds the screens, runs until the
// thread is asked to exit, frees everything; returns 0.
int32_t settings_app(void* context);

#ifdef __cplusplus
}
#endif
