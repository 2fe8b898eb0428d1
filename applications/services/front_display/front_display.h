#pragma once

// The front display: the 72 x 16 colour LED matrix. The service takes
// finished frames, sends them through a brightness-scaled gamma table to the
// chain of LED driver chips, follows the brightness setting or the light
// level, and the display's power line. Record "front_display"; thread
// "FrontDisplaySrv".

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_FRONT_DISPLAY "front_display"

typedef struct FrontDisplaySrv FrontDisplaySrv;

// Copies `frame` (72 x 16 pixels, bytes blue green red, rows top to bottom,
// 3456 bytes) into the service; returns once it is copied.
void front_display_draw(FrontDisplaySrv* front_display, const uint8_t* frame);
// 0..100 fixed (larger counts as 100), 255 automatic. Queued, not waited.
void front_display_set_brightness(FrontDisplaySrv* front_display, uint8_t brightness);
// The stored setting (255 for automatic).
uint8_t front_display_get_brightness_setting(FrontDisplaySrv* front_display);

// Service thread body (the "FrontDisplaySrv" row of the service table).
int32_t front_display_srv(void* context);

#ifdef __cplusplus
}
#endif
