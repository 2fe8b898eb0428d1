// Images in the software renderer. A draw picks a row decoder for the
// source format and a blender for the destination once; each row is decoded
// into 32-bit pixels a chunk at a time, recoloured, and blended as a run.
// Indexed images are recoloured through their palette instead of per pixel.

#include <array>
#include <vector>

#include "lv_draw_sw_blend.h"
#include "lv_draw_sw_mask.h"

namespace lv::draw {
namespace {

// Longest run decoded at once; longer rows are cut.
constexpr int32_t kChunk = 256;

// Source formats: the pixel at column x of a row, and a run of pixels.
template <class S>
struct Src {
    static void run(
        const ImageView& img, const uint8_t* row, int32_t x, int32_t n, lv_color32_t* out) {
        for(int32_t i = 0; i < n; i++)
            out[i] = S::at(img, row, x + i);
    }
};

struct SrcRgb888 : Src<SrcRgb888> {
    static lv_color32_t at(const ImageView&, const uint8_t* row, int32_t x) {
        const uint8_t* p = row + x * 3;
        return {p[0], p[1], p[2], 255};
    }
};

struct SrcArgb8888 : Src<SrcArgb8888> {
    static lv_color32_t at(const ImageView&, const uint8_t* row, int32_t x) {
        const uint8_t* p = row + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

struct SrcArgb8888Premultiplied : Src<SrcArgb8888Premultiplied> {
    static lv_color32_t at(const ImageView&, const uint8_t* row, int32_t x) {
        const uint8_t* p = row + x * 4;
        if(p[3] == 0 || p[3] == 255) return {p[0], p[1], p[2], p[3]};
        return {static_cast<uint8_t>(std::min(255, p[0] * 255 / p[3])),
                static_cast<uint8_t>(std::min(255, p[1] * 255 / p[3])),
                static_cast<uint8_t>(std::min(255, p[2] * 255 / p[3])), p[3]};
    }
};

struct SrcXrgb8888 : Src<SrcXrgb8888> {
    static lv_color32_t at(const ImageView&, const uint8_t* row, int32_t x) {
        const uint8_t* p = row + x * 4;
        return {p[0], p[1], p[2], 255};
    }
};

struct SrcRgb565 : Src<SrcRgb565> {
    static lv_color32_t at(const ImageView&, const uint8_t* row, int32_t x) {
        auto v = static_cast<uint16_t>(row[x * 2] | (row[x * 2 + 1] << 8));
        auto r = static_cast<uint8_t>(((v >> 11) & 0x1F) * 255 / 31);
        auto g = static_cast<uint8_t>(((v >> 5) & 0x3F) * 255 / 63);
        auto b = static_cast<uint8_t>((v & 0x1F) * 255 / 31);
        return {b, g, r, 255};
    }
};

struct SrcL8 : Src<SrcL8> {
    static lv_color32_t at(const ImageView&, const uint8_t* row, int32_t x) {
        return {row[x], row[x], row[x], 255};
    }
};

struct SrcA8 : Src<SrcA8> {
    static lv_color32_t at(const ImageView&, const uint8_t* row, int32_t x) {
        return {0, 0, 0, row[x]};
    }
};

// Palette indices packed from the most significant bit.
template <int Bpp>
struct SrcIndexed {
    static constexpr int kPerByte = 8 / Bpp;
    static constexpr int kMask = (1 << Bpp) - 1;

    static lv_color32_t at(const ImageView& img, const uint8_t* row, int32_t x) {
        int shift = 8 - Bpp - (x % kPerByte) * Bpp;
        return img.palette[(row[x / kPerByte] >> shift) & kMask];
    }
    static void run(
        const ImageView& img, const uint8_t* row, int32_t x, int32_t n, lv_color32_t* out) {
        const uint8_t* p = row + x / kPerByte;
        int shift = 8 - Bpp - (x % kPerByte) * Bpp;
        uint8_t byte = *p;
        for(int32_t i = 0; i < n; i++, shift -= Bpp) {
            if(shift < 0) {  // the next byte only when a pixel needs it
                shift = 8 - Bpp;
                byte = *++p;
            }
            out[i] = img.palette[(byte >> shift) & kMask];
        }
    }
};

// Decodes `n` pixels of source row `sy`: columns sx0, sx0 + 1, ... or, when
// `xs` is given, the columns it lists (-1: outside the image, transparent).
using DecodeFn = void (*)(
    const ImageView& img, int32_t sy, int32_t sx0, const int32_t* xs, int32_t n, lv_color32_t* out);

template <class S>
void decode(const ImageView& img,
            int32_t sy,
            int32_t sx0,
            const int32_t* xs,
            int32_t n,
            lv_color32_t* out) {
    const uint8_t* row = img.data + static_cast<size_t>(sy) * img.stride;
    if(xs == nullptr) {
        S::run(img, row, sx0, n, out);
        return;
    }
    for(int32_t i = 0; i < n; i++)
        out[i] = xs[i] < 0 ? lv_color32_t{0, 0, 0, 0} : S::at(img, row, xs[i]);
}

DecodeFn decoder_for(const ImageView& img) {
    switch(img.cf) {
    case LV_COLOR_FORMAT_RGB888:
        return decode<SrcRgb888>;
    case LV_COLOR_FORMAT_ARGB8888:
        return img.premultiplied ? decode<SrcArgb8888Premultiplied> : decode<SrcArgb8888>;
    case LV_COLOR_FORMAT_XRGB8888:
        return decode<SrcXrgb8888>;
    case LV_COLOR_FORMAT_RGB565:
        return decode<SrcRgb565>;
    case LV_COLOR_FORMAT_L8:
        return decode<SrcL8>;
    case LV_COLOR_FORMAT_A8:
        return decode<SrcA8>;
    case LV_COLOR_FORMAT_I1:
        return decode<SrcIndexed<1>>;
    case LV_COLOR_FORMAT_I2:
        return decode<SrcIndexed<2>>;
    case LV_COLOR_FORMAT_I4:
        return decode<SrcIndexed<4>>;
    case LV_COLOR_FORMAT_I8:
        return decode<SrcIndexed<8>>;
    default:
        return nullptr;
    }
}

bool is_indexed(lv_color_format_t cf) {
    return cf >= LV_COLOR_FORMAT_I1 && cf <= LV_COLOR_FORMAT_I8;
}

// Sources whose pixels carry an alpha (A8's is all they carry).
bool has_alpha(lv_color_format_t cf) {
    return cf == LV_COLOR_FORMAT_ARGB8888 || cf == LV_COLOR_FORMAT_A8 || is_indexed(cf);
}

// LVGL's recolouring: recolor * opa + pixel * (255 - opa), divided by 256.
lv_color32_t recolored(lv_color32_t px, const ImageStyle& s) {
    uint32_t mix = s.recolor_opa;
    auto channel = [&](uint8_t re, uint8_t c) {
        return static_cast<uint8_t>((re * mix + c * (255 - mix)) >> 8);
    };
    return {channel(s.recolor.blue, px.blue), channel(s.recolor.green, px.green),
            channel(s.recolor.red, px.red), px.alpha};
}

// Where a destination coordinate `d` (relative to the image's top-left
// corner) falls in the source, in 1/256 pixels: LVGL's inverse transform,
// truncated towards zero like its integer division.
int32_t to_source_256(int32_t d, int32_t pivot, uint32_t scale) {
    return static_cast<int32_t>(int64_t{d - pivot} * 65536 / scale) + pivot * 256;
}

// The source column of each destination column d1..d2 as LVGL's
// nearest-neighbour scaling picks it: the two ends are transformed, the
// columns between step evenly from the first, and every position is moved
// by half a pixel (0x80) before it is cut to a whole pixel. -1: outside.
void source_columns(
    int32_t d1, int32_t d2, int32_t pivot, uint32_t scale, int32_t w, int32_t* out) {
    int32_t xs1 = to_source_256(d1, pivot, scale);
    int32_t xs2 = to_source_256(d2, pivot, scale);
    int32_t n = d2 - d1 + 1;
    int64_t step = n > 1 ? int64_t{256} * (xs2 - xs1) / (n - 1) : 0;
    for(int32_t i = 0; i < n; i++) {
        auto xs = static_cast<int32_t>(xs1 + 0x80 + ((step * i) >> 8));
        int32_t sx = xs >> 8;
        out[i] = sx >= 0 && sx < w ? sx : -1;
    }
}

// The source row of destination row `d`, as above (-1: outside).
int32_t source_row(int32_t d, int32_t pivot, uint32_t scale, int32_t h) {
    int32_t sy = (to_source_256(d, pivot, scale) + 0x80) >> 8;
    return sy >= 0 && sy < h ? sy : -1;
}

}  // namespace

lv_color32_t read_px(const ImageView& img, int32_t x, int32_t y) {
    DecodeFn decode_fn = decoder_for(img);
    lv_color32_t px{0, 0, 0, 0};
    if(decode_fn) decode_fn(img, y, x, nullptr, 1, &px);
    return px;
}

ImageView view_of(const lv_image_header_t& header, const uint8_t* data, uint32_t data_size) {
    (void)data_size;
    ImageView v{};
    v.cf = static_cast<lv_color_format_t>(header.cf);
    v.w = static_cast<int32_t>(header.w);
    v.h = static_cast<int32_t>(header.h);
    v.stride = header.stride ? header.stride : lv_draw_buf_width_to_stride(header.w, v.cf);
    v.premultiplied = (header.flags & LV_IMAGE_FLAGS_PREMULTIPLIED) != 0;
    if(is_indexed(v.cf)) {
        v.palette = reinterpret_cast<const lv_color32_t*>(data);
        data += (1U << lv_color_format_get_bpp(v.cf)) * sizeof(lv_color32_t);
    }
    v.data = data;
    return v;
}

namespace {

// What a draw decides once: the decoder, the palette after recolouring,
// the source columns of a scaled image, the round mask.
struct ImageDraw {
    const Target& t;
    const ImageStyle& s;
    lv_point_t pos;
    lv_area_t c;  // the pixels drawn
    ImageView src;
    DecodeFn decode_fn;
    bool alpha;
    bool alpha_only;
    bool recolor;  // per pixel: indexed images are recoloured in `palette`
    bool scaled;
    std::array<lv_color32_t, 256> palette;
    std::vector<int32_t> columns;  // scaled: the source column of each of c's
    RoundRect mask;

    ImageDraw(const Target& target,
              const ImageView& img,
              lv_point_t p,
              const ImageStyle& style,
              const lv_area_t& clip)
        : t(target),
          s(style),
          pos(p),
          c(clip),
          src(img),
          decode_fn(decoder_for(img)),
          alpha(has_alpha(img.cf)),
          alpha_only(img.cf == LV_COLOR_FORMAT_A8),
          recolor(!alpha_only && style.recolor_opa > LV_OPA_MIN),
          scaled(style.scale_x != LV_SCALE_NONE || style.scale_y != LV_SCALE_NONE),
          mask{} {
        if(recolor && is_indexed(img.cf)) {
            for(size_t i = 0; i < (1U << lv_color_format_get_bpp(img.cf)); i++)
                palette[i] = recolored(img.palette[i], s);
            src.palette = palette.data();
            recolor = false;
        }
        if(scaled) {
            columns.resize(static_cast<size_t>(lv_area_get_width(&c)));
            source_columns(c.x1 - pos.x, c.x2 - pos.x, s.pivot.x, s.scale_x, img.w, columns.data());
        }
        if(t.mask) mask = {t.mask->area, t.mask->radius};
    }

    // The source pixels of [x1, x2] on source row sy, recoloured.
    void decode_chunk(int32_t sy, int32_t x1, int32_t x2, lv_color32_t* px) const {
        int32_t n = x2 - x1 + 1;
        const int32_t* xs = scaled ? &columns[static_cast<size_t>(x1 - c.x1)] : nullptr;
        decode_fn(src, sy, x1 - pos.x, xs, n, px);
        if(alpha_only) {
            for(int32_t i = 0; i < n; i++)
                px[i] = {s.recolor.blue, s.recolor.green, s.recolor.red, px[i].alpha};
        } else if(recolor) {
            for(int32_t i = 0; i < n; i++)
                px[i] = recolored(px[i], s);
        }
    }

    template <class D>
    void rows() const {
        for(int32_t y = c.y1; y <= c.y2; y++) {
            int32_t sy = scaled ? source_row(y - pos.y, s.pivot.y, s.scale_y, src.h) : y - pos.y;
            if(sy < 0 || (t.mask && mask.row_outside(y))) continue;
            for(int32_t x1 = c.x1; x1 <= c.x2; x1 += kChunk) {
                int32_t x2 = std::min(c.x2, x1 + kChunk - 1);
                lv_color32_t px[kChunk];
                decode_chunk(sy, x1, x2, px);
                lv_opa_t m[kChunk];
                bool masked = t.mask && !mask.row_full(y, x1, x2);
                if(masked) mask.row(y, x1, x2, m);
                image_row<D>(px_ptr(t, x1, y, D::kSize), x2 - x1 + 1, px, alpha, s.opa,
                             masked ? m : nullptr, s.blend_mode);
            }
        }
    }
};

}  // namespace

void image(const Target& t, const ImageView& img, lv_point_t pos, const ImageStyle& s) {
    if(s.opa <= LV_OPA_MIN || img.w <= 0 || img.h <= 0 || s.scale_x == 0 || s.scale_y == 0) return;
    if(decoder_for(img) == nullptr) return;
    lv_area_t area;
    lv_image_buf_get_transformed_area(&area, img.w, img.h, 0, static_cast<uint16_t>(s.scale_x),
                                      static_cast<uint16_t>(s.scale_y), &s.pivot);
    lv_area_move(&area, pos.x, pos.y);
    lv_area_t c;
    if(!clipped(t, area, &c)) return;
    ImageDraw draw(t, img, pos, s, c);
    with_format(static_cast<lv_color_format_t>(t.buf->header.cf),
                [&](auto fmt) { draw.rows<decltype(fmt)>(); });
}

}  // namespace lv::draw
