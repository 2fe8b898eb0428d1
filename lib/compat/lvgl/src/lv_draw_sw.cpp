#include "lv_draw_sw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lv::draw {
namespace {

inline uint8_t div255(uint32_t v) {
    return static_cast<uint8_t>((v + 1 + (v >> 8)) >> 8);
}

inline uint8_t blend_channel(uint8_t src, uint8_t dst, lv_opa_t opa, lv_blend_mode_t mode) {
    switch(mode) {
    case LV_BLEND_MODE_ADDITIVE:
        return static_cast<uint8_t>(std::min<uint32_t>(255, dst + div255(src * opa)));
    case LV_BLEND_MODE_SUBTRACTIVE:
        return static_cast<uint8_t>(std::max<int32_t>(0, dst - div255(src * opa)));
    case LV_BLEND_MODE_MULTIPLY:
        src = div255(src * dst);
        break;
    default:
        break;
    }
    if(opa == 255) return src;
    return div255(src * opa + dst * (255U - opa));
}

struct Rgb888 {
    static constexpr int kSize = 3;
    static void put(uint8_t* p, lv_color_t c, lv_opa_t opa, lv_blend_mode_t m) {
        p[0] = blend_channel(c.blue, p[0], opa, m);
        p[1] = blend_channel(c.green, p[1], opa, m);
        p[2] = blend_channel(c.red, p[2], opa, m);
    }
};

struct L8 {
    static constexpr int kSize = 1;
    static void put(uint8_t* p, lv_color_t c, lv_opa_t opa, lv_blend_mode_t m) {
        p[0] = blend_channel(lv_color_luminance(c), p[0], opa, m);
    }
};

struct Xrgb8888 {
    static constexpr int kSize = 4;
    static void put(uint8_t* p, lv_color_t c, lv_opa_t opa, lv_blend_mode_t m) {
        Rgb888::put(p, c, opa, m);
        p[3] = 255;
    }
};

struct Argb8888 {
    static constexpr int kSize = 4;
    static void put(uint8_t* p, lv_color_t c, lv_opa_t opa, lv_blend_mode_t m) {
        uint8_t dst_a = p[3];
        if(dst_a == 0 || m != LV_BLEND_MODE_NORMAL) {
            if(dst_a == 0) {
                p[0] = c.blue;
                p[1] = c.green;
                p[2] = c.red;
                p[3] = opa;
                return;
            }
            Rgb888::put(p, c, opa, m);
            return;
        }
        uint32_t out_a = opa + div255(dst_a * (255U - opa));
        uint32_t dst_w = div255(dst_a * (255U - opa));
        p[0] = static_cast<uint8_t>((c.blue * opa + p[0] * dst_w) / out_a);
        p[1] = static_cast<uint8_t>((c.green * opa + p[1] * dst_w) / out_a);
        p[2] = static_cast<uint8_t>((c.red * opa + p[2] * dst_w) / out_a);
        p[3] = static_cast<uint8_t>(out_a);
    }
};

template <typename F>
void with_format(lv_color_format_t cf, F&& f) {
    switch(cf) {
    case LV_COLOR_FORMAT_RGB888:
        f(Rgb888{});
        break;
    case LV_COLOR_FORMAT_L8:
        f(L8{});
        break;
    case LV_COLOR_FORMAT_XRGB8888:
        f(Xrgb8888{});
        break;
    case LV_COLOR_FORMAT_ARGB8888:
        f(Argb8888{});
        break;
    default:
        break;
    }
}

// Coverage (0..255) of a pixel by a rounded rectangle; `r` already clamped.
inline uint8_t round_coverage(const lv_area_t& a, int32_t r, int32_t x, int32_t y) {
    if(r <= 0) return 255;
    int32_t cx;
    int32_t cy;
    if(x < a.x1 + r)
        cx = a.x1 + r;
    else if(x > a.x2 - r)
        cx = a.x2 - r + 1;
    else
        return 255;
    if(y < a.y1 + r)
        cy = a.y1 + r;
    else if(y > a.y2 - r)
        cy = a.y2 - r + 1;
    else
        return 255;
    float dx = static_cast<float>(x) + 0.5f - static_cast<float>(cx);
    float dy = static_cast<float>(y) + 0.5f - static_cast<float>(cy);
    float cov = static_cast<float>(r) - std::sqrt(dx * dx + dy * dy) + 0.5f;
    if(cov <= 0.f) return 0;
    if(cov >= 1.f) return 255;
    return static_cast<uint8_t>(cov * 255.f + 0.5f);
}

int32_t clamp_radius(const lv_area_t& a, int32_t r) {
    int32_t short_side = std::min(lv_area_get_width(&a), lv_area_get_height(&a));
    return std::max(0, std::min(r, short_side / 2));
}

inline uint8_t* px_ptr(const Target& t, int32_t x, int32_t y, int size) {
    return t.buf->data + static_cast<size_t>(y - t.ofs_y) * t.buf->header.stride +
           static_cast<size_t>(x - t.ofs_x) * static_cast<size_t>(size);
}

inline lv_opa_t mask_opa(const Target& t, int32_t x, int32_t y, lv_opa_t opa) {
    if(t.mask == nullptr) return opa;
    uint8_t m = round_coverage(t.mask->area, t.mask->radius, x, y);
    if(x < t.mask->area.x1 || x > t.mask->area.x2 || y < t.mask->area.y1 || y > t.mask->area.y2)
        m = 0;
    return m == 255 ? opa : div255(opa * m);
}

bool clipped(const Target& t, const lv_area_t& area, lv_area_t* out) {
    lv_area_t buf_area{t.ofs_x, t.ofs_y, t.ofs_x + static_cast<int32_t>(t.buf->header.w) - 1,
                       t.ofs_y + static_cast<int32_t>(t.buf->header.h) - 1};
    return lv_area_intersect(out, &area, &t.clip) && lv_area_intersect(out, out, &buf_area);
}

lv_color_t grad_at(lv_color_t from, lv_color_t to, int32_t pos, int32_t len) {
    if(len <= 1) return from;
    auto mix = static_cast<uint8_t>(255 - pos * 255 / (len - 1));
    return lv_color_mix(from, to, mix);
}

}  // namespace

void fill_rect(const Target& t,
               const lv_area_t& area,
               int32_t radius,
               lv_color_t color,
               lv_opa_t opa,
               lv_blend_mode_t mode,
               lv_grad_dir_t grad_dir,
               lv_color_t grad_color) {
    lv_area_t c;
    if(opa < LV_OPA_MIN || !clipped(t, area, &c)) return;
    int32_t r = clamp_radius(area, radius);
    with_format(static_cast<lv_color_format_t>(t.buf->header.cf), [&](auto fmt) {
        using F = decltype(fmt);
        bool plain = r == 0 && t.mask == nullptr && grad_dir == LV_GRAD_DIR_NONE;
        for(int32_t y = c.y1; y <= c.y2; y++) {
            uint8_t* p = px_ptr(t, c.x1, y, F::kSize);
            if(plain && opa == 255 && mode == LV_BLEND_MODE_NORMAL && F::kSize == 1) {
                std::memset(p, lv_color_luminance(color), static_cast<size_t>(c.x2 - c.x1 + 1));
                continue;
            }
            for(int32_t x = c.x1; x <= c.x2; x++, p += F::kSize) {
                lv_color_t col = color;
                if(grad_dir == LV_GRAD_DIR_HOR)
                    col = grad_at(color, grad_color, x - area.x1, lv_area_get_width(&area));
                else if(grad_dir == LV_GRAD_DIR_VER)
                    col = grad_at(color, grad_color, y - area.y1, lv_area_get_height(&area));
                lv_opa_t o = opa;
                if(!plain) {
                    uint8_t cov = round_coverage(area, r, x, y);
                    if(cov == 0) continue;
                    if(cov != 255) o = div255(o * cov);
                    o = mask_opa(t, x, y, o);
                    if(o == 0) continue;
                }
                F::put(p, col, o, mode);
            }
        }
    });
}

void border(const Target& t,
            const lv_area_t& area,
            int32_t radius,
            int32_t width,
            lv_color_t color,
            lv_opa_t opa,
            lv_blend_mode_t mode) {
    if(width <= 0) return;
    int32_t r = clamp_radius(area, radius);
    lv_area_t inner{area.x1 + width, area.y1 + width, area.x2 - width, area.y2 - width};
    int32_t ri = std::max(0, r - width);
    lv_area_t c;
    if(opa < LV_OPA_MIN || !clipped(t, area, &c)) return;
    with_format(static_cast<lv_color_format_t>(t.buf->header.cf), [&](auto fmt) {
        using F = decltype(fmt);
        for(int32_t y = c.y1; y <= c.y2; y++) {
            uint8_t* p = px_ptr(t, c.x1, y, F::kSize);
            for(int32_t x = c.x1; x <= c.x2; x++, p += F::kSize) {
                uint32_t outer = round_coverage(area, r, x, y);
                bool in_inner = x >= inner.x1 && x <= inner.x2 && y >= inner.y1 && y <= inner.y2;
                uint32_t in = in_inner ? round_coverage(inner, ri, x, y) : 0;
                uint32_t cov = outer > in ? outer - in : 0;
                if(cov == 0) continue;
                lv_opa_t o = mask_opa(t, x, y, div255(opa * cov));
                if(o) F::put(p, color, o, mode);
            }
        }
    });
}

namespace {

// One row of a glyph's A8 mask onto `n` pixels. Fully covered pixels of a
// normal, fully opaque blend take `solid` as they are; the others blend.
template <typename F>
void glyph_row(const Target& t,
               lv_point_t at,
               uint8_t* p,
               const uint8_t* mask,
               int32_t n,
               const uint8_t* solid,
               lv_color_t color,
               lv_opa_t opa,
               lv_blend_mode_t mode) {
    bool direct = opa == LV_OPA_COVER && mode == LV_BLEND_MODE_NORMAL && t.mask == nullptr;
    for(int32_t i = 0; i < n; i++, p += F::kSize) {
        uint8_t m = mask[i];
        if(m == 0) continue;
        if(m == 255 && direct) {
            std::memcpy(p, solid, F::kSize);
            continue;
        }
        lv_opa_t o = m == 255 ? opa : div255(opa * m);
        if(t.mask != nullptr) o = mask_opa(t, at.x + i, at.y, o);
        if(o) F::put(p, color, o, mode);
    }
}

}  // namespace

void glyph(const Target& t,
           int32_t x,
           int32_t y,
           const lv_draw_buf_t& mask,
           lv_color_t color,
           lv_opa_t opa,
           lv_blend_mode_t mode) {
    auto w = static_cast<int32_t>(mask.header.w);
    auto h = static_cast<int32_t>(mask.header.h);
    lv_area_t area{x, y, x + w - 1, y + h - 1};
    lv_area_t c;
    if(mask.data == nullptr || opa < LV_OPA_MIN || w <= 0 || h <= 0 || !clipped(t, area, &c))
        return;
    with_format(static_cast<lv_color_format_t>(t.buf->header.cf), [&](auto fmt) {
        using F = decltype(fmt);
        // The pixel a normal blend at full opacity leaves, whatever was there.
        uint8_t solid[F::kSize] = {};
        F::put(solid, color, LV_OPA_COVER, LV_BLEND_MODE_NORMAL);
        for(int32_t py = c.y1; py <= c.y2; py++) {
            const uint8_t* row =
                mask.data + static_cast<size_t>(py - y) * mask.header.stride + (c.x1 - x);
            glyph_row<F>(t, {c.x1, py}, px_ptr(t, c.x1, py, F::kSize), row, c.x2 - c.x1 + 1, solid,
                         color, opa, mode);
        }
    });
}

lv_color32_t read_px(const ImageView& img, int32_t x, int32_t y) {
    const uint8_t* row = img.data + static_cast<size_t>(y) * img.stride;
    switch(img.cf) {
    case LV_COLOR_FORMAT_RGB888: {
        const uint8_t* p = row + x * 3;
        return {p[0], p[1], p[2], 255};
    }
    case LV_COLOR_FORMAT_ARGB8888: {
        const uint8_t* p = row + x * 4;
        if(img.premultiplied && p[3] != 0 && p[3] != 255) {
            return {static_cast<uint8_t>(std::min(255, p[0] * 255 / p[3])),
                    static_cast<uint8_t>(std::min(255, p[1] * 255 / p[3])),
                    static_cast<uint8_t>(std::min(255, p[2] * 255 / p[3])), p[3]};
        }
        return {p[0], p[1], p[2], p[3]};
    }
    case LV_COLOR_FORMAT_XRGB8888: {
        const uint8_t* p = row + x * 4;
        return {p[0], p[1], p[2], 255};
    }
    case LV_COLOR_FORMAT_RGB565: {
        uint16_t v = static_cast<uint16_t>(row[x * 2] | (row[x * 2 + 1] << 8));
        auto r = static_cast<uint8_t>(((v >> 11) & 0x1F) * 255 / 31);
        auto g = static_cast<uint8_t>(((v >> 5) & 0x3F) * 255 / 63);
        auto b = static_cast<uint8_t>((v & 0x1F) * 255 / 31);
        return {b, g, r, 255};
    }
    case LV_COLOR_FORMAT_L8:
        return {row[x], row[x], row[x], 255};
    case LV_COLOR_FORMAT_A8:
        return {0, 0, 0, row[x]};
    case LV_COLOR_FORMAT_I1:
    case LV_COLOR_FORMAT_I2:
    case LV_COLOR_FORMAT_I4:
    case LV_COLOR_FORMAT_I8: {
        int bpp = lv_color_format_get_bpp(img.cf);
        int per_byte = 8 / bpp;
        uint8_t byte = row[x / per_byte];
        int shift = 8 - bpp - (x % per_byte) * bpp;
        uint8_t idx = static_cast<uint8_t>((byte >> shift) & ((1 << bpp) - 1));
        return img.palette[idx];
    }
    default:
        return {0, 0, 0, 0};
    }
}

ImageView view_of(const lv_image_header_t& header, const uint8_t* data, uint32_t data_size) {
    (void)data_size;
    ImageView v{};
    v.cf = static_cast<lv_color_format_t>(header.cf);
    v.w = static_cast<int32_t>(header.w);
    v.h = static_cast<int32_t>(header.h);
    v.stride = header.stride ? header.stride : lv_draw_buf_width_to_stride(header.w, v.cf);
    v.premultiplied = (header.flags & LV_IMAGE_FLAGS_PREMULTIPLIED) != 0;
    int bpp = lv_color_format_get_bpp(v.cf);
    bool indexed = v.cf >= LV_COLOR_FORMAT_I1 && v.cf <= LV_COLOR_FORMAT_I8;
    if(indexed) {
        v.palette = reinterpret_cast<const lv_color32_t*>(data);
        data += (1U << bpp) * sizeof(lv_color32_t);
    }
    v.data = data;
    return v;
}

void image(const Target& t, const ImageView& img, lv_point_t pos, const ImageStyle& s) {
    if(s.opa < LV_OPA_MIN || img.w <= 0 || img.h <= 0 || s.scale_x == 0 || s.scale_y == 0) return;
    // The scaled picture around the pivot.
    auto scaled = [](int32_t v, int32_t pivot, uint32_t scale) {
        return pivot +
               static_cast<int32_t>(std::floor((v - pivot) * static_cast<double>(scale) / 256.0));
    };
    lv_area_t area{pos.x + scaled(0, s.pivot.x, s.scale_x), pos.y + scaled(0, s.pivot.y, s.scale_y),
                   pos.x + scaled(img.w, s.pivot.x, s.scale_x) - 1,
                   pos.y + scaled(img.h, s.pivot.y, s.scale_y) - 1};
    lv_area_t c;
    if(!clipped(t, area, &c)) return;
    bool identity = s.scale_x == 256 && s.scale_y == 256;
    bool alpha_only = img.cf == LV_COLOR_FORMAT_A8;
    with_format(static_cast<lv_color_format_t>(t.buf->header.cf), [&](auto fmt) {
        using F = decltype(fmt);
        for(int32_t y = c.y1; y <= c.y2; y++) {
            int32_t sy = identity ? y - pos.y
                                  : s.pivot.y + static_cast<int32_t>(std::floor(
                                                    (y - pos.y - s.pivot.y) * 256.0 / s.scale_y));
            if(sy < 0 || sy >= img.h) continue;
            uint8_t* p = px_ptr(t, c.x1, y, F::kSize);
            for(int32_t x = c.x1; x <= c.x2; x++, p += F::kSize) {
                int32_t sx = identity
                                 ? x - pos.x
                                 : s.pivot.x + static_cast<int32_t>(std::floor(
                                                   (x - pos.x - s.pivot.x) * 256.0 / s.scale_x));
                if(sx < 0 || sx >= img.w) continue;
                lv_color32_t px = read_px(img, sx, sy);
                if(px.alpha < LV_OPA_MIN) continue;
                lv_color_t col{px.blue, px.green, px.red};
                if(alpha_only)
                    col = s.recolor;
                else if(s.recolor_opa > LV_OPA_MIN)
                    col = lv_color_mix(s.recolor, col, s.recolor_opa);
                lv_opa_t o = px.alpha == 255 ? s.opa : div255(s.opa * px.alpha);
                o = mask_opa(t, x, y, o);
                if(o) F::put(p, col, o, s.blend_mode);
            }
        }
    });
}

}  // namespace lv::draw
