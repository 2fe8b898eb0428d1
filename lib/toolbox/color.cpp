/*
 * Unpacks a 0xRRGGBB value into the blue, green and red bytes of a Color.
 */
#include "color.h"

#include "tovi/core/check.h"

extern "C" Color color_hex_to_rgb(uint32_t hex) {
    tovi_check(hex <= 0xFFFFFF);
    return Color{static_cast<uint8_t>(hex & 0xFF), static_cast<uint8_t>((hex >> 8) & 0xFF),
                 static_cast<uint8_t>((hex >> 16) & 0xFF)};
}
