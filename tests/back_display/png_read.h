/*
 * Decodes a PNG file from disk into 8-bit gray pixels with libspng, keeping the header's size and
 * color type. It returns nothing if the file is empty or any decode step fails.
 */
#pragma once

// Reads a PNG file back for the screenshot tests.

#include <spng.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct GrayPng {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t color_type = 0;
    std::vector<uint8_t> pixels;  // 8-bit gray, rows top to bottom
};

inline std::optional<GrayPng> read_gray_png(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    if(file.empty()) return std::nullopt;
    spng_ctx* ctx = spng_ctx_new(0);
    GrayPng png;
    spng_ihdr header{};
    size_t size = 0;
    // The steps are chained with &&, so a failed step skips the rest. The context is freed on
    // every path.
    bool ok = spng_set_png_buffer(ctx, file.data(), file.size()) == 0 &&
              spng_get_ihdr(ctx, &header) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_G8, &size) == 0;
    if(ok) {
        png.pixels.resize(size);
        // The pixel buffer is sized from the decoded size for 8-bit gray, before decoding into it.
        ok = spng_decode_image(ctx, png.pixels.data(), size, SPNG_FMT_G8, 0) == 0;
    }
    spng_ctx_free(ctx);
    if(!ok) return std::nullopt;
    png.width = header.width;
    png.height = header.height;
    png.color_type = header.color_type;
    return png;
}

}  // namespace test
