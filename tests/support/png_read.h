#pragma once

// Reads a PNG file back for the screenshot tests, decoded to 8-bit gray or
// to RGB.

#include <spng.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct Png {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t color_type = 0;       // as stored in the file
    std::vector<uint8_t> pixels;  // in the asked format, rows top to bottom
};
using GrayPng = Png;

// `format`: SPNG_FMT_G8 or SPNG_FMT_RGB8.
inline std::optional<Png> read_png(const std::string& path, spng_format format) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    if(file.empty()) return std::nullopt;
    spng_ctx* ctx = spng_ctx_new(0);
    Png png;
    spng_ihdr header{};
    size_t size = 0;
    bool ok = spng_set_png_buffer(ctx, file.data(), file.size()) == 0 &&
              spng_get_ihdr(ctx, &header) == 0 && spng_decoded_image_size(ctx, format, &size) == 0;
    if(ok) {
        png.pixels.resize(size);
        ok = spng_decode_image(ctx, png.pixels.data(), size, format, 0) == 0;
    }
    spng_ctx_free(ctx);
    if(!ok) return std::nullopt;
    png.width = header.width;
    png.height = header.height;
    png.color_type = header.color_type;
    return png;
}

inline std::optional<Png> read_gray_png(const std::string& path) {
    return read_png(path, SPNG_FMT_G8);
}

}  // namespace test
