/*
 * Packs a canvas into 8-bit gray, RGB or RGBA rows and has libspng encode them into an in-memory
 * PNG, which is then written to the file in one piece. The caller picks the channel layout, and
 * gray keeps only the green byte of each pixel.
 */
#include "png_writer.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace asset_gen {

bool write_png(const std::filesystem::path& path, const Canvas& canvas, PngColor color) {
    std::vector<uint8_t> data;
    uint8_t color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    switch(color) {
    // Red and blue are dropped, which keeps pixels whose three channels are equal exactly as they
    // were.
    case PngColor::Gray:
        for(const Rgba& p : canvas.pixels())
            data.push_back(p.g);
        break;
    case PngColor::Rgb:
        color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        for(const Rgba& p : canvas.pixels())
            data.insert(data.end(), {p.r, p.g, p.b});
        break;
    case PngColor::Rgba:
        color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        for(const Rgba& p : canvas.pixels())
            data.insert(data.end(), {p.r, p.g, p.b, p.a});
        break;
    }
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                            spng_ctx_free);
    if(!ctx) return false;
    // Encoding to a buffer lets the whole PNG be fetched with spng_get_png_buffer and written with
    // a single stream write.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(canvas.width());
    header.height = static_cast<uint32_t>(canvas.height());
    header.bit_depth = 8;
    header.color_type = color_type;
    if(spng_set_ihdr(ctx.get(), &header) != 0) return false;
    if(spng_encode_image(ctx.get(), data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) !=
       0) {
        return false;
    }
    size_t size = 0;
    int err = 0;
    // The returned buffer is held here and released with free when png goes out of scope.
    std::unique_ptr<void, decltype(&free)> png(spng_get_png_buffer(ctx.get(), &size, &err), free);
    if(!png || err != 0) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(png.get()), static_cast<std::streamsize>(size));
    // The result is the stream state after the write, so a path that cannot be opened also gives
    // false.
    return static_cast<bool>(out);
}

}  // namespace asset_gen
