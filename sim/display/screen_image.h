#pragma once

// A picture of one of the device's screens, as the simulator hands it out:
// gray (one byte a pixel) or colour (three, r g b), rows top to bottom.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct ScreenImage {
    int width = 0;
    int height = 0;
    int channels = 1;  // 1 gray, 3 rgb
    std::vector<uint8_t> pixels;
};

constexpr int kScreenScaleMax = 16;

// Each pixel as a `scale` x `scale` block whose last row and column stay
// black, so that neighbouring pixels show apart. Scale 1 returns the image.
ScreenImage screen_image_scaled(const ScreenImage& image, int scale);

// Writes the image as a PNG file. On failure returns false with the reason
// in `error` and leaves no file behind.
bool screen_image_write_png(const ScreenImage& image, const std::string& path, std::string& error);

}  // namespace sim
