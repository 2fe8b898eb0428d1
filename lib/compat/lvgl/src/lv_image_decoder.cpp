/*
 * Reads image files through the lv_fs layer and tells two kinds apart by their first bytes: LVGL's
 * binary image, which starts with the image header magic, and PNG. image_file_info reads only
 * leading bytes to fill a header, while image_file_decode reads the whole file into memory and
 * produces a header with pixels. Binary images keep their own color format after the 12-byte
 * header. PNGs are decoded with libspng to RGBA and reordered to ARGB8888 byte order. File owns
 * the open handle and closes it on every return path.
 */
#include "lv_image_decoder.h"

#include <spng.h>

#include <cstring>

#include "lv_draw_sw.h"

namespace lv {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

class File {
public:
    // ok_ records whether the open worked; each read checks it, and the destructor closes only an
    // opened file.
    explicit File(const char* path) { ok_ = lv_fs_open(&f_, path, LV_FS_MODE_RD) == LV_FS_RES_OK; }
    ~File() {
        if(ok_) lv_fs_close(&f_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool ok() const { return ok_; }
    bool read(void* buf, uint32_t n) {
        uint32_t got = 0;
        // A short read counts as failure, so callers get exactly n bytes or false.
        return ok_ && lv_fs_read(&f_, buf, n, &got) == LV_FS_RES_OK && got == n;
    }
    bool read_all(std::vector<uint8_t>* out) {
        uint8_t chunk[4096];
        for(;;) {
            uint32_t got = 0;
            if(lv_fs_read(&f_, chunk, sizeof(chunk), &got) != LV_FS_RES_OK) return false;
            out->insert(out->end(), chunk, chunk + got);
            // A chunk shorter than 4096 bytes marks the end; a file whose size is an exact
            // multiple ends after one more read of 0 bytes.
            if(got < sizeof(chunk)) return true;
        }
    }

private:
    lv_fs_file_t f_{};
    bool ok_;
};

// Fields are little-endian: byte 1 color format, 2-3 flags, 4-5 width, 6-7 height, 8-9 stride, and
// bytes 10-11 are not read. Example: bytes 4-5 of 0x40 0x01 give a width of 320.
bool parse_bin_header(const uint8_t* b, lv_image_header_t* h) {
    if(b[0] != LV_IMAGE_HEADER_MAGIC) return false;
    *h = {};
    h->magic = b[0];
    h->cf = b[1];
    h->flags = static_cast<uint16_t>(b[2] | (b[3] << 8));
    h->w = static_cast<uint16_t>(b[4] | (b[5] << 8));
    h->h = static_cast<uint16_t>(b[6] | (b[7] << 8));
    h->stride = static_cast<uint16_t>(b[8] | (b[9] << 8));
    auto cf = static_cast<lv_color_format_t>(h->cf);
    // Formats with no bit depth and compressed images are refused.
    if(lv_color_format_get_bpp(cf) == 0 || (h->flags & LV_IMAGE_FLAGS_COMPRESSED)) return false;
    // A stride of 0 means the minimum for the width; a stride given below that minimum is
    // rejected.
    if(h->stride == 0) h->stride = lv_draw_buf_width_to_stride(h->w, cf);
    return h->w > 0 && h->h > 0 && h->stride >= lv_draw_buf_width_to_stride(h->w, cf);
}

// Reads only the size from 24 leading bytes; the header always says ARGB8888 with a 4-byte stride,
// the form decode_png produces.
bool png_size(const uint8_t* b, lv_image_header_t* h) {
    // IHDR follows the signature: length, "IHDR", then big-endian width and height.
    auto be32 = [](const uint8_t* p) {
        return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    };
    if(std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    uint32_t w = be32(b + 16);
    uint32_t hh = be32(b + 20);
    // Sizes above 0xFFFF are refused, the same limit decode_png applies.
    if(w == 0 || hh == 0 || w > 0xFFFF || hh > 0xFFFF) return false;
    *h = {};
    h->magic = LV_IMAGE_HEADER_MAGIC;
    h->cf = LV_COLOR_FORMAT_ARGB8888;
    h->w = w;
    h->h = hh;
    h->stride = w * 4;
    return true;
}

bool decode_png(const std::vector<uint8_t>& file, DecodedImage* out) {
    spng_ctx* ctx = spng_ctx_new(0);
    if(ctx == nullptr) return false;
    bool ok = false;
    size_t size = 0;
    spng_ihdr ihdr{};
    if(spng_set_png_buffer(ctx, file.data(), file.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
       ihdr.width <= 0xFFFF && ihdr.height <= 0xFFFF &&
       spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        out->pixels.resize(size);
        // SPNG_DECODE_TRNS applies a tRNS chunk, so palette and color-key transparency ends up in
        // alpha.
        if(spng_decode_image(ctx, out->pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) ==
           0) {
            // libspng gives R, G, B, A per pixel; swapping bytes 0 and 2 gives B, G, R, A, the
            // in-memory order of LVGL's ARGB8888.
            for(size_t i = 0; i + 3 < size; i += 4)
                std::swap(out->pixels[i], out->pixels[i + 2]);
            out->header = {};
            out->header.magic = LV_IMAGE_HEADER_MAGIC;
            out->header.cf = LV_COLOR_FORMAT_ARGB8888;
            out->header.w = ihdr.width;
            out->header.h = ihdr.height;
            out->header.stride = ihdr.width * 4;
            ok = true;
        }
    }
    // The context is freed on every path once created, success or not.
    spng_ctx_free(ctx);
    return ok;
}

bool decode_bin(const std::vector<uint8_t>& file, DecodedImage* out) {
    lv_image_header_t h;
    if(file.size() < 12 || !parse_bin_header(file.data(), &h)) return false;
    auto cf = static_cast<lv_color_format_t>(h.cf);
    size_t palette = 0;
    // Indexed formats carry a palette of 4 bytes per entry after the header: I4 has 16 entries, 64
    // bytes.
    if(cf >= LV_COLOR_FORMAT_I1 && cf <= LV_COLOR_FORMAT_I8)
        palette = (1U << lv_color_format_get_bpp(cf)) * 4U;
    // Example: I4 with stride 10 and height 8 needs 12 + 64 + 80 = 156 bytes; any bytes past that
    // are dropped.
    size_t need = 12 + palette + static_cast<size_t>(h.stride) * h.h;
    if(file.size() < need) return false;
    // Kept in the file's own format: the renderer reads every format we accept.
    out->header = h;
    // The pixel data keeps the palette, if any, ahead of the rows.
    out->pixels.assign(file.begin() + 12, file.begin() + static_cast<ptrdiff_t>(need));
    return true;
}

}  // namespace

bool image_file_info(const char* path, lv_image_header_t* header) {
    File f(path);
    uint8_t head[24];
    // 12 bytes hold the binary header; a PNG needs 12 more for IHDR's width and height.
    if(!f.ok() || !f.read(head, 12)) return false;
    if(head[0] == LV_IMAGE_HEADER_MAGIC) return parse_bin_header(head, header);
    if(std::memcmp(head, kPngSignature, 8) == 0 && f.read(head + 12, 12))
        return png_size(head, header);
    return false;
}

bool image_file_decode(const char* path, DecodedImage* out) {
    File f(path);
    std::vector<uint8_t> file;
    if(!f.ok() || !f.read_all(&file) || file.size() < 12) return false;
    if(file[0] == LV_IMAGE_HEADER_MAGIC) return decode_bin(file, out);
    // A PNG must run past its signature and IHDR size fields; libspng checks the rest.
    if(file.size() > 24 && std::memcmp(file.data(), kPngSignature, 8) == 0)
        return decode_png(file, out);
    return false;
}

}  // namespace lv
