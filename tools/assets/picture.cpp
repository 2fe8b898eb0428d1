/*
 * Converts between PNG bytes and the RGBA Picture through libspng, and reads and writes whole
 * files as byte vectors. Decoding always yields 8-bit RGBA with tRNS transparency applied.
 * Encoding goes the other way and picks the narrowest of gray, RGB or RGBA that keeps every pixel,
 * using picture_has_alpha and picture_is_opaque_gray to choose. The libspng context is held in a
 * unique_ptr, so it is freed on every return path.
 */
#include "picture.h"

#include <spng.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace orvo::assets {

namespace {

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngFree>;

// Stream callback for the encoder: `user` is the vector passed to spng_set_png_stream, each chunk
// of output is appended to it, and returning 0 tells libspng that the write succeeded.
int append(spng_ctx* ctx, void* user, void* data, size_t length) {
    (void)ctx;
    const auto* bytes = static_cast<const uint8_t*>(data);
    static_cast<std::vector<uint8_t>*>(user)->insert(
        static_cast<std::vector<uint8_t>*>(user)->end(), bytes, bytes + length);
    return 0;
}

// Decoding larger pictures than any display shows is refused early.
constexpr uint32_t kMaxSide = 1u << 14;

}  // namespace

Picture picture_make(uint32_t width, uint32_t height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    // Computed in size_t so that width * height * 4 does not wrap in 32-bit arithmetic; every byte
    // starts at 0, which is transparent black.
    picture.rgba.assign(size_t{width} * height * 4, 0);
    return picture;
}

bool picture_has_alpha(const Picture& picture) {
    // Looks only at every fourth byte, starting at index 3, which is the alpha channel.
    for(size_t i = 3; i < picture.rgba.size(); i += 4) {
        if(picture.rgba[i] != 255) return true;
    }
    return false;
}

bool picture_is_opaque_gray(const Picture& picture) {
    for(size_t i = 0; i < picture.rgba.size(); i += 4) {
        const uint8_t* p = &picture.rgba[i];
        if(p[3] != 255 || p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

bool png_decode(const std::vector<uint8_t>& png, Picture* picture, std::string* error) {
    SpngContext ctx(spng_ctx_new(0));
    // The limits are set before the buffer, so spng_get_ihdr refuses a picture wider or taller
    // than kMaxSide before any pixel memory is allocated.
    spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
    spng_ihdr ihdr{};
    size_t size = 0;
    int rc = spng_set_png_buffer(ctx.get(), png.data(), png.size());
    // Each step runs only while rc is still 0, so the first libspng error code falls through to
    // the single message at the end.
    if(rc == 0) rc = spng_get_ihdr(ctx.get(), &ihdr);
    if(rc == 0) rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    if(rc == 0) {
        *picture = picture_make(ihdr.width, ihdr.height);
        // The decoded size must match the buffer from picture_make exactly, since
        // spng_decode_image writes `size` bytes into it.
        if(size != picture->rgba.size()) rc = SPNG_EINTERNAL;
    }
    if(rc == 0)
        rc = spng_decode_image(ctx.get(), picture->rgba.data(), size, SPNG_FMT_RGBA8,
                               SPNG_DECODE_TRNS);
    if(rc != 0) {
        *error = std::string("not a readable PNG: ") + spng_strerror(rc);
        return false;
    }
    return true;
}

std::vector<uint8_t> png_encode(const Picture& picture) {
    SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ihdr ihdr{};
    ihdr.width = picture.width;
    ihdr.height = picture.height;
    ihdr.bit_depth = 8;
    std::vector<uint8_t> pixels;
    if(picture_has_alpha(picture)) {
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        pixels = picture.rgba;
    } else {
        // Without alpha, each 4-byte pixel is cut to its first byte (gray, where red = green =
        // blue) or to its first three (RGB); a 2x1 opaque gray picture becomes 2 bytes of pixel
        // data.
        const bool gray = picture_is_opaque_gray(picture);
        ihdr.color_type = gray ? SPNG_COLOR_TYPE_GRAYSCALE : SPNG_COLOR_TYPE_TRUECOLOR;
        for(size_t i = 0; i < picture.rgba.size(); i += 4) {
            pixels.insert(pixels.end(), picture.rgba.begin() + static_cast<ptrdiff_t>(i),
                          picture.rgba.begin() + static_cast<ptrdiff_t>(i + (gray ? 1 : 3)));
        }
    }
    spng_set_ihdr(ctx.get(), &ihdr);
    // Streamed into our own vector: the library's own buffer would have to
    // be freed by its allocator, which the firmware's runtime replaces.
    std::vector<uint8_t> png;
    spng_set_png_stream(ctx.get(), append, &png);
    // A failed encode yields an empty vector, which is the only failure signal callers get.
    if(spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG,
                         SPNG_ENCODE_FINALIZE) != 0)
        png.clear();
    return png;
}

bool file_read(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if(!in) {
        *error = "cannot open " + path;
        return false;
    }
    // Reads the stream to end-of-file through istreambuf_iterator, replacing whatever `bytes`
    // held.
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool file_write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // trunc replaces an existing file, and the stream state checked after the write covers both a
    // failed open and a failed write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if(!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace orvo::assets
