#pragma once

// Colour arithmetic shared by the colour functions and the software
// renderer. Inline: the renderer uses it for every pixel.

#include "lv_types.h"

namespace lv::color {

// x / 255 rounded to nearest for x in 0..65535 without a division.
constexpr uint8_t div255(uint32_t x) {
    return static_cast<uint8_t>((x + 1 + (x >> 8)) >> 8);
}

constexpr uint8_t luminance(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>((red * 76U + green * 150U + blue * 30U) >> 8);
}

constexpr uint8_t luminance(lv_color_t c) {
    return luminance(c.red, c.green, c.blue);
}

// `mix` = 255 gives a, 0 gives b.
constexpr uint8_t mix_channel(uint8_t a, uint8_t b, uint8_t mix) {
    uint32_t v = static_cast<uint32_t>(a) * mix + static_cast<uint32_t>(b) * (255U - mix) + 0x80U;
    return static_cast<uint8_t>((v + (v >> 8)) >> 8);
}

constexpr lv_color_t mix(lv_color_t c1, lv_color_t c2, uint8_t ratio) {
    return {mix_channel(c1.blue, c2.blue, ratio), mix_channel(c1.green, c2.green, ratio),
            mix_channel(c1.red, c2.red, ratio)};
}

}  // namespace lv::color
