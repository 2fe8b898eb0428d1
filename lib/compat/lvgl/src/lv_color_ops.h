#pragma once

// Colour arithmetic shared by the colour functions and the software
// renderer, with LVGL 9's formulas and rounding so that frames match its
// software renderer. Inline: the renderer uses it for every pixel.

#include "lv_types.h"

namespace lv::color {

// LVGL's LV_UDIV255: x / 255 rounded down, exact for x < 65536 + 255.
constexpr uint8_t udiv255(uint32_t x) {
    return static_cast<uint8_t>((x * 0x8081U) >> 23);
}

// LV_OPA_MIX2 and LV_OPA_MIX3: opacities multiplied, divided by 256.
constexpr lv_opa_t opa_mix2(uint32_t a, uint32_t b) {
    return static_cast<lv_opa_t>((a * b) >> 8);
}

constexpr lv_opa_t opa_mix3(uint32_t a, uint32_t b, uint32_t c) {
    return static_cast<lv_opa_t>((a * b * c) >> 16);
}

// An object's opacity applied to one of its style opacities, as LVGL's
// draw descriptors take it: only when the object is not opaque.
constexpr lv_opa_t opa_apply(lv_opa_t style_opa, lv_opa_t obj_opa) {
    return obj_opa >= LV_OPA_MAX ? style_opa : opa_mix2(style_opa, obj_opa);
}

// Gray of a colour for L8: 0.3 R + 0.59 G + 0.11 B in 1/256 steps.
constexpr uint8_t luminance(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>((red * 77U + green * 151U + blue * 28U) >> 8);
}

constexpr uint8_t luminance(lv_color_t c) {
    return luminance(c.red, c.green, c.blue);
}

// lv_color_mix: `ratio` = 255 gives c1, 0 gives c2, rounded to nearest.
constexpr uint8_t mix_channel(uint8_t a, uint8_t b, uint8_t ratio) {
    return udiv255(static_cast<uint32_t>(a) * ratio + static_cast<uint32_t>(b) * (255U - ratio) +
                   0x80U);
}

constexpr lv_color_t mix(lv_color_t c1, lv_color_t c2, uint8_t ratio) {
    return {mix_channel(c1.blue, c2.blue, ratio), mix_channel(c1.green, c2.green, ratio),
            mix_channel(c1.red, c2.red, ratio)};
}

// How the renderer mixes a pixel: 0 keeps `dst`, LV_OPA_MAX and above take
// `src`, between them the weighted sum divided by 256 (rounded down).
constexpr uint8_t blend_mix(uint8_t src, uint8_t dst, lv_opa_t mix) {
    if(mix == 0) return dst;
    if(mix >= LV_OPA_MAX) return src;
    return static_cast<uint8_t>((src * uint32_t{mix} + dst * (255U - mix)) >> 8);
}

// The colour a blend mode puts over `dst` before it is mixed by opacity.
constexpr uint8_t blend_op(uint8_t src, uint8_t dst, lv_blend_mode_t mode) {
    switch(mode) {
    case LV_BLEND_MODE_ADDITIVE:
        return static_cast<uint8_t>(dst + src > 255 ? 255 : dst + src);
    case LV_BLEND_MODE_SUBTRACTIVE:
        return static_cast<uint8_t>(dst > src ? dst - src : 0);
    case LV_BLEND_MODE_MULTIPLY:
        return static_cast<uint8_t>((dst * src) >> 8);
    default:
        return src;
    }
}

}  // namespace lv::color
