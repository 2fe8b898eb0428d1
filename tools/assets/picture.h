#pragma once

// A picture in memory as the asset tools see it: 8-bit red, green, blue and
// alpha per pixel, rows top to bottom; and its PNG form through libspng.

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::assets {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4

    const uint8_t* pixel(uint32_t x, uint32_t y) const { return &rgba[(y * width + x) * 4]; }
    uint8_t* pixel(uint32_t x, uint32_t y) { return &rgba[(y * width + x) * 4]; }
    bool operator==(const Picture&) const = default;
};

Picture picture_make(uint32_t width, uint32_t height);
// Some pixel is not fully opaque.
bool picture_has_alpha(const Picture& picture);
// Every pixel is opaque with red = green = blue.
bool picture_is_opaque_gray(const Picture& picture);

// False with `error` set when `png` is not a PNG libspng can decode.
bool png_decode(const std::vector<uint8_t>& png, Picture* picture, std::string* error);
// Gray, RGB or RGBA, whatever keeps every pixel; 8 bits per channel.
std::vector<uint8_t> png_encode(const Picture& picture);

bool file_read(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
bool file_write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace orvo::assets
