#pragma once

// The colour shared by the presets, the status lights, the canvas and the
// widgets.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint8_t b;
    uint8_t g;
    uint8_t r;
} Color;

// 0xRRGGBB; larger values stop the system.
Color color_hex_to_rgb(uint32_t hex);

#ifdef __cplusplus
}
#endif
