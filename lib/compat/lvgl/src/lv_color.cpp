/*
 * Builds, converts and compares colours and answers size and alpha questions about colour formats.
 * Mixing and luminance go to the inline arithmetic in lv::color, so they match the renderer.
 * lv_color_t is filled blue first, then green, then red, and each constructor and conversion here
 * keeps that order.
 */
#include "lv_color_ops.h"

lv_color_t lv_color_hex(uint32_t c) {
    // Takes 0xRRGGBB: 0x336699 gives red 0x33, green 0x66 and blue 0x99; lv_color_to_int reverses
    // it.
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
            static_cast<uint8_t>((c >> 16) & 0xFF)};
}

lv_color_t lv_color_make(uint8_t r, uint8_t g, uint8_t b) {
    return {b, g, r};
}

lv_color_t lv_color_white(void) {
    return {0xFF, 0xFF, 0xFF};
}

lv_color_t lv_color_black(void) {
    return {0, 0, 0};
}

uint32_t lv_color_to_int(lv_color_t c) {
    return (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.green) << 8) | c.blue;
}

bool lv_color_eq(lv_color_t c1, lv_color_t c2) {
    return c1.red == c2.red && c1.green == c2.green && c1.blue == c2.blue;
}

lv_color32_t lv_color_to_32(lv_color_t color, lv_opa_t opa) {
    return {color.blue, color.green, color.red, opa};
}

lv_color_t lv_color_mix(lv_color_t c1, lv_color_t c2, uint8_t mix) {
    return lv::color::mix(c1, c2, mix);
}

lv_color_t lv_color_darken(lv_color_t c, lv_opa_t lvl) {
    // lvl 255 gives black and 0 leaves the colour as it is; lv_color_lighten does the same towards
    // white.
    return lv_color_mix(lv_color_black(), c, lvl);
}

lv_color_t lv_color_lighten(lv_color_t c, lv_opa_t lvl) {
    return lv_color_mix(lv_color_white(), c, lvl);
}

uint8_t lv_color_luminance(lv_color_t c) {
    return lv::color::luminance(c);
}

uint8_t lv_color_format_get_bpp(lv_color_format_t cf) {
    switch(cf) {
    case LV_COLOR_FORMAT_I1:
    case LV_COLOR_FORMAT_A1:
        return 1;
    case LV_COLOR_FORMAT_I2:
    case LV_COLOR_FORMAT_A2:
        return 2;
    case LV_COLOR_FORMAT_I4:
    case LV_COLOR_FORMAT_A4:
        return 4;
    case LV_COLOR_FORMAT_L8:
    case LV_COLOR_FORMAT_A8:
    case LV_COLOR_FORMAT_I8:
        return 8;
    case LV_COLOR_FORMAT_RGB565:
        return 16;
    case LV_COLOR_FORMAT_RGB888:
        return 24;
    case LV_COLOR_FORMAT_ARGB8888:
    case LV_COLOR_FORMAT_XRGB8888:
        return 32;
    // Formats not listed have 0 bits.
    default:
        return 0;
    }
}

uint8_t lv_color_format_get_size(lv_color_format_t cf) {
    // Whole bytes per pixel, rounded up: 1, 2 or 4 bits take 1 byte and 24 bits take 3; unknown
    // formats give 0.
    return static_cast<uint8_t>((lv_color_format_get_bpp(cf) + 7) >> 3);
}

bool lv_color_format_has_alpha(lv_color_format_t cf) {
    switch(cf) {
    case LV_COLOR_FORMAT_A1:
    case LV_COLOR_FORMAT_A2:
    case LV_COLOR_FORMAT_A4:
    case LV_COLOR_FORMAT_A8:
    // Indexed formats count as having alpha; XRGB8888 and the RGB formats do not.
    case LV_COLOR_FORMAT_I1:
    case LV_COLOR_FORMAT_I2:
    case LV_COLOR_FORMAT_I4:
    case LV_COLOR_FORMAT_I8:
    case LV_COLOR_FORMAT_ARGB8888:
        return true;
    default:
        return false;
    }
}
