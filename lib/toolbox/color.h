#pragma once

// The colour shared by the presets, the status lights, the canvas and the
// widgets. The field order is the byte order on the wire of the status-light
// commands, so the record must stay three plain bytes.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint8_t b;
    uint8_t g;
    uint8_t r;
} Color;

#ifdef __cplusplus
static_assert(sizeof(Color) == 3, "Color is three bytes");
#endif

// 0xRRGGBB; larger values stop the system.
Color color_hex_to_rgb(uint32_t hex);

#ifdef __cplusplus
}
#endif
