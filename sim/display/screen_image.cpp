/*
 * Turns a ScreenImage into a PNG file, and enlarges one into a grid of separated pixel blocks for
 * viewing. For a PNG, encode collects libspng's output in a vector through append.
 * screen_image_write_png then writes that vector to the file in one piece, so a failed encode
 * never opens the file.
 */
#include "screen_image.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace sim {
namespace {

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
struct FileClose {
    void operator()(FILE* file) const { fclose(file); }
};

// Gathers what the encoder writes: the library then keeps no buffer of its
// own for us to free (its allocator is not the firmware heap's).
int append(spng_ctx*, void* user, void* data, size_t length) {
    // The user pointer is the vector that encode passed to spng_set_png_stream; each chunk is
    // appended in order, and returning 0 tells the library the write succeeded.
    auto* png = static_cast<std::vector<uint8_t>*>(user);
    auto* bytes = static_cast<const uint8_t*>(data);
    png->insert(png->end(), bytes, bytes + length);
    return 0;
}

// The PNG in memory; empty with `error` set on failure.
std::vector<uint8_t> encode(const ScreenImage& image, std::string& error) {
    std::vector<uint8_t> png;
    std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(image.width);
    header.height = static_cast<uint32_t>(image.height);
    header.bit_depth = 8;
    // Any channel count other than 3 is encoded as 8-bit grayscale, one byte a pixel.
    header.color_type = image.channels == 3 ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_GRAYSCALE;
    // A null context becomes SPNG_EMEM, and each later step runs only while the status is still 0,
    // so the error reported is the first failure.
    int status = ctx ? spng_set_png_stream(ctx.get(), append, &png) : SPNG_EMEM;
    if(!status) status = spng_set_ihdr(ctx.get(), &header);
    if(!status) {
        status = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(),
                                   SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    if(status) {
        error = std::string("cannot encode the picture: ") + spng_strerror(status);
        return {};
    }
    return png;
}

}  // namespace

ScreenImage screen_image_scaled(const ScreenImage& image, int scale) {
    if(scale <= 1) return image;
    ScreenImage scaled{image.width * scale, image.height * scale, image.channels, {}};
    size_t channels = static_cast<size_t>(image.channels);
    scaled.pixels.assign(static_cast<size_t>(scaled.width) * scaled.height * channels, 0);
    for(int y = 0; y < scaled.height; y++) {
        // With scale 3 and a 10-wide image the result is 30 wide; source column 0 fills x 0 and 1,
        // and x 2 keeps the zero the buffer was filled with.
        if(y % scale == scale - 1) continue;  // the gap row
        for(int x = 0; x < scaled.width; x++) {
            if(x % scale == scale - 1) continue;
            size_t from = (static_cast<size_t>(y / scale) * image.width + x / scale) * channels;
            size_t to = (static_cast<size_t>(y) * scaled.width + x) * channels;
            std::memcpy(&scaled.pixels[to], &image.pixels[from], channels);
        }
    }
    return scaled;
}

bool screen_image_write_png(const ScreenImage& image, const std::string& path, std::string& error) {
    std::vector<uint8_t> png = encode(image, error);
    // An empty result means encode failed and has already set the error.
    if(png.empty()) return false;
    std::unique_ptr<FILE, FileClose> file(fopen(path.c_str(), "wb"));
    if(!file) {
        error = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    bool written = fwrite(png.data(), 1, png.size(), file.get()) == png.size();
    // release hands the pointer over so FileClose does not close it a second time; the close
    // result counts because buffered bytes can still fail to write when they are flushed.
    written = (fclose(file.release()) == 0) && written;
    if(!written) {
        error = "cannot write " + path + ": " + strerror(errno);
        std::remove(path.c_str());
    }
    return written;
}

}  // namespace sim
