#pragma once

// The back display: a 160 x 80 grayscale OLED panel. The service takes
// finished 8-bit gray frames, sends them to the panel at its refresh pulse
// so that no frame tears, sets the panel's contrast from a fixed brightness
// or from the ambient light, and switches the panel off on request.
// Record "back_display"; thread "BackDisplaySrv".

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_BACK_DISPLAY "back_display"

// The stored brightness that follows the ambient light.
#define BACK_DISPLAY_BRIGHTNESS_AUTO 255

typedef struct BackDisplaySrv BackDisplaySrv;

// Packs `data` (width x height bytes, rows top to bottom, 0 black to 255
// white) for the next refresh; a frame not yet sent is replaced. The caller's
// thread does the packing; never waits for the panel. Any thread.
void back_display_draw(BackDisplaySrv* back_display, const uint8_t* data);

// 0..100 fixed (larger values count as 100), BACK_DISPLAY_BRIGHTNESS_AUTO to
// follow the light. Applied and saved by the service thread. Any thread.
void back_display_set_brightness(BackDisplaySrv* back_display, uint8_t brightness);
// The stored value, BACK_DISPLAY_BRIGHTNESS_AUTO for automatic.
uint8_t back_display_get_brightness(BackDisplaySrv* back_display);

// true adds a request to keep the panel off, false removes one; the panel is
// off while any request is left. Removing more than were added stops the
// system. Any thread.
void back_display_sleep_mode(BackDisplaySrv* back_display, bool sleep);

uint32_t back_display_get_width(void);
uint32_t back_display_get_height(void);

// Service thread body (the "BackDisplaySrv" row of the service table).
int32_t back_display_srv(void* context);

#ifdef __cplusplus
}
#endif
