#pragma once

// Test patterns for the displays: the colour of each pixel of a pattern on a
// display of a given size. Pure; the display test applications draw them and
// the tests check the frames against them.

#include <stdint.h>

#include "toolbox/color.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum : uint8_t {
    DisplayPatternRed = 0,
    DisplayPatternGreen = 1,
    DisplayPatternBlue = 2,
    DisplayPatternWhite = 3,
    DisplayPatternBlack = 4,
    // Four bands of rows, gray, red, green and blue, each from black on the
    // left to full on the right.
    DisplayPatternColorRamp = 5,
    // Sixteen columns of equal width, gray levels 0 to 15 (the panel's
    // levels) from the left.
    DisplayPatternGrayRamp = 6,
    // Single pixels, white where x + y is even.
    DisplayPatternCheckerboard = 7,
    DisplayPatternMax = 8,
} DisplayPattern;

// "Red", "Gamma ramp"...; a value out of range stops the system.
const char* display_pattern_name(DisplayPattern pattern);
// `x` and `y` inside `width` x `height`.
Color display_pattern_pixel(
    DisplayPattern pattern, int32_t x, int32_t y, int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif
