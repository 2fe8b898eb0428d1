/*
 * Maps each test pattern to a colour per pixel, with kNames kept in enum order for
 * display_pattern_name.
 */
#include "display_pattern.h"

#include <array>

#include "tovi/core/check.h"

namespace {

constexpr std::array<const char*, DisplayPatternMax> kNames = {
    "Red", "Green", "Blue", "White", "Black", "Gamma ramp", "Gray ramp", "Checkerboard",
};

constexpr Color gray(uint8_t level) {
    return Color{level, level, level};
}

Color color_ramp(int32_t x, int32_t y, int32_t width, int32_t height) {
    // For width 256, x 128 gives 128 * 255 / 255 = 128; a display one pixel wide gets 255 instead
    // of a division by zero.
    const auto level = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 255);
    // For height 64, y 40 gives 160 / 64 = 2, the third band; y < height keeps the result from 0
    // to 3.
    switch(y * 4 / height) {
    case 0:
        return gray(level);
    case 1:
        return Color{0, 0, level};
    case 2:
        return Color{0, level, 0};
    default:
        return Color{level, 0, 0};
    }
}

}  // namespace

extern "C" {

const char* display_pattern_name(DisplayPattern pattern) {
    tovi_check(pattern < DisplayPatternMax);
    return kNames[pattern];
}

Color display_pattern_pixel(
    DisplayPattern pattern, int32_t x, int32_t y, int32_t width, int32_t height) {
    tovi_check(x >= 0 && y >= 0 && x < width && y < height);
    switch(pattern) {
    case DisplayPatternRed:
        return Color{0, 0, 255};
    case DisplayPatternGreen:
        return Color{0, 255, 0};
    case DisplayPatternBlue:
        return Color{255, 0, 0};
    case DisplayPatternWhite:
        return gray(255);
    case DisplayPatternBlack:
        return gray(0);
    case DisplayPatternColorRamp:
        return color_ramp(x, y, width, height);
    case DisplayPatternGrayRamp:
        // For width 128, x 8 gives column 1, level 17, and x 127 gives column 15, level 255.
        return gray(static_cast<uint8_t>(x * 16 / width * 17));
    case DisplayPatternCheckerboard:
        return gray((x + y) % 2 == 0 ? 255 : 0);
    case DisplayPatternMax:
        break;
    }
    // Reached only for DisplayPatternMax or a value outside the enum.
    tovi_crash("Unknown display pattern");
}

}  // extern "C"
