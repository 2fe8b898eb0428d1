#pragma once

// The back display's conversions, free of any state: an 8-bit gray frame to
// the panel's 4-bit frame, and brightness or light level to panel contrast.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 160 x 80 gray bytes to 6400 panel bytes: byte i holds pixel 2i's upper
// four bits in its low nibble and pixel 2i+1's in its high nibble.
void back_display_pack_frame(const uint8_t* gray, uint8_t* panel);

// Fixed brightness 0..100 (larger counts as 100) to contrast 1..118.
uint8_t back_display_contrast_fixed(uint8_t brightness);
// Light level 0..10 (larger counts as 10) to contrast 1..118.
uint8_t back_display_contrast_auto(uint8_t light_level);

#ifdef __cplusplus
}
#endif
