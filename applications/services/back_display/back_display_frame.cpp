/*
 * Converts 8-bit gray frames into the panel's packed 4-bit form, and maps either a fixed
 * brightness or an ambient light level onto the panel's contrast range, keeping no state between
 * calls.
 */
#include "back_display_frame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ssd1320.h"
#include "tovi/core/check.h"

namespace {

constexpr int kContrastMin = 1;
constexpr int kContrastMax = 118;
constexpr uint8_t kBrightnessMax = 100;
constexpr uint8_t kLightLevelMax = 10;
// The eye sees the panel's steps as even with contrast growing by this
// factor per light level.
constexpr double kAutoBase = 1.3242648;
constexpr double kAutoScale = 7.1433773;

}  // namespace

extern "C" {

void back_display_pack_frame(const uint8_t* gray, uint8_t* panel) {
    tovi_check(gray && panel);
    for(size_t i = 0; i < SSD1320_FRAME_SIZE; i++) {
        // Each gray byte keeps only its upper four bits: the pixels 0x3C and 0xA7 pack into 0xA3.
        panel[i] = static_cast<uint8_t>((gray[2 * i + 1] & 0xF0) | (gray[2 * i] >> 4));
    }
}

uint8_t back_display_contrast_fixed(uint8_t brightness) {
    int b = std::min(brightness, kBrightnessMax);
    // Maps 0..100 linearly onto 1..118 with integer division: 0 gives 1, 50 gives 5850 / 100 + 1 =
    // 59, and 100 gives 118.
    return static_cast<uint8_t>(b * (kContrastMax - 1) / 100 + 1);
}

uint8_t back_display_contrast_auto(uint8_t light_level) {
    int level = std::min(light_level, kLightLevelMax);
    // The cast truncates: level 0 gives 7 and level 10 gives about 118.5, so 118; the clamp keeps
    // any result within 1..118.
    auto contrast = static_cast<int>(std::pow(kAutoBase, level) * kAutoScale);
    return static_cast<uint8_t>(std::clamp(contrast, kContrastMin, kContrastMax));
}

}  // extern "C"
