#pragma once

// LVGL's binary image file (".bin", version 9): a 12-byte header (magic
// 0x19, colour format, flags, width, height, row stride, little-endian),
// the palette of indexed formats (blue, green, red, alpha per entry), then
// the rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"

namespace orvo::assets {

// LVGL's colour format numbers.
enum class BinFormat : uint8_t {
    L8 = 0x06,
    I1 = 0x07,
    I2 = 0x08,
    I4 = 0x09,
    I8 = 0x0A,
    A8 = 0x0E,
    RGB888 = 0x0F,
    ARGB8888 = 0x10,
    XRGB8888 = 0x11,
    RGB565 = 0x12,
};

// "rgb888", "argb8888", "xrgb8888", "rgb565", "l8", "a8", "i1" ... "i8".
std::optional<BinFormat> bin_format_from_name(const std::string& name);
const char* bin_format_name(BinFormat format);
// L8 for opaque gray, RGB888 for other opaque pictures, else ARGB8888.
BinFormat bin_format_for(const Picture& picture);

// Refuses a picture that the format would change, except that RGB565
// rounds colours and A8 keeps only the alpha (read back as black).
bool bin_encode(const Picture& picture,
                BinFormat format,
                std::vector<uint8_t>* bin,
                std::string* error);
bool bin_decode(const std::vector<uint8_t>& bin,
                Picture* picture,
                BinFormat* format,
                std::string* error);

}  // namespace orvo::assets
