#pragma once

// Blending for the software renderer (internal). One struct per destination
// format gives its pixel type and how a pixel is set and mixed; the row loops
// below are instantiated per format, so a draw decides the format once and
// its rows run without per-pixel switches or calls.

#include <algorithm>
#include <cstring>

#include "lv_color_ops.h"
#include "lv_draw_sw.h"

namespace lv::draw {

// `src` over `dst` with opacity `opa` in blend mode `mode`.
inline uint8_t blend_channel(uint8_t src, uint8_t dst, lv_opa_t opa, lv_blend_mode_t mode) {
    return color::blend_mix(color::blend_op(src, dst, mode), dst, opa);
}

// A coverage mask combined with another one, as LVGL combines masks.
inline uint8_t mask_mix(uint8_t mask, uint8_t other) {
    if(other >= LV_OPA_MAX) return mask;
    if(other <= LV_OPA_MIN) return 0;
    return color::udiv255(uint32_t{mask} * other);
}

// A pixel's opacity from the draw's opacity and its coverage `mask`.
inline lv_opa_t cover_opa(uint8_t mask, lv_opa_t opa) {
    return opa >= LV_OPA_MAX ? mask : color::opa_mix2(mask, opa);
}

struct L8 {
    static constexpr int kSize = 1;
    using Px = uint8_t;
    static Px from(lv_color_t c) { return color::luminance(c); }
    static Px from(lv_color32_t c) { return color::luminance(c.red, c.green, c.blue); }
    static void set(uint8_t* p, Px c) { p[0] = c; }
    static void run(uint8_t* p, int32_t n, Px c) { std::memset(p, c, static_cast<size_t>(n)); }
    static void mix(uint8_t* p, Px c, lv_opa_t o, lv_blend_mode_t m) {
        p[0] = blend_channel(c, p[0], o, m);
    }
    static void put(uint8_t* p, lv_color_t c, lv_opa_t o, lv_blend_mode_t m) {
        mix(p, from(c), o, m);
    }
};

// Three bytes blue, green, red; the 32-bit formats add a fourth.
template <int Size>
struct Bgr {
    static constexpr int kSize = Size;
    using Px = lv_color_t;
    static Px from(lv_color_t c) { return c; }
    static Px from(lv_color32_t c) { return {c.blue, c.green, c.red}; }
    static void set(uint8_t* p, Px c) {
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
        if constexpr(Size == 4) p[3] = 255;
    }
    static void run(uint8_t* p, int32_t n, Px c) {
        for(int32_t i = 0; i < n; i++, p += Size)
            set(p, c);
    }
    static void mix(uint8_t* p, Px c, lv_opa_t o, lv_blend_mode_t m) {
        p[0] = blend_channel(c.blue, p[0], o, m);
        p[1] = blend_channel(c.green, p[1], o, m);
        p[2] = blend_channel(c.red, p[2], o, m);
        if constexpr(Size == 4) p[3] = 255;
    }
    static void put(uint8_t* p, lv_color_t c, lv_opa_t o, lv_blend_mode_t m) { mix(p, c, o, m); }
};

using Rgb888 = Bgr<3>;
using Xrgb8888 = Bgr<4>;

// A destination with its own alpha (LVGL's lv_color_32_32_mix): over a
// transparent pixel the colour keeps its opacity, over a partly transparent
// one the opacities combine.
struct Argb8888 {
    static constexpr int kSize = 4;
    using Px = lv_color_t;
    static Px from(lv_color_t c) { return c; }
    static Px from(lv_color32_t c) { return {c.blue, c.green, c.red}; }
    static void set(uint8_t* p, Px c) { Xrgb8888::set(p, c); }
    static void run(uint8_t* p, int32_t n, Px c) { Xrgb8888::run(p, n, c); }
    static void mix(uint8_t* p, Px c, lv_opa_t o, lv_blend_mode_t m) {
        if(m != LV_BLEND_MODE_NORMAL) {
            c = {color::blend_op(c.blue, p[0], m), color::blend_op(c.green, p[1], m),
                 color::blend_op(c.red, p[2], m)};
        }
        uint8_t dst_a = p[3];
        if(o >= LV_OPA_MAX || dst_a <= LV_OPA_MIN) {
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
            p[3] = o;
            return;
        }
        if(o <= LV_OPA_MIN) return;
        lv_opa_t out_a = 255;
        if(dst_a != 255) {
            out_a = static_cast<lv_opa_t>(255 - color::opa_mix2(255 - o, 255 - dst_a));
            o = static_cast<lv_opa_t>(o * 255U / out_a);
        }
        p[0] = color::blend_mix(c.blue, p[0], o);
        p[1] = color::blend_mix(c.green, p[1], o);
        p[2] = color::blend_mix(c.red, p[2], o);
        p[3] = out_a;
    }
    static void put(uint8_t* p, lv_color_t c, lv_opa_t o, lv_blend_mode_t m) { mix(p, c, o, m); }
};

// Calls `f` with the destination struct of `cf`; other formats draw nothing.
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

inline uint8_t* px_ptr(const Target& t, int32_t x, int32_t y, int size) {
    return t.buf->data + static_cast<size_t>(y - t.ofs_y) * t.buf->header.stride +
           static_cast<size_t>(x - t.ofs_x) * static_cast<size_t>(size);
}

// The part of `area` inside the clip area and the buffer; false if none.
inline bool clipped(const Target& t, const lv_area_t& area, lv_area_t* out) {
    lv_area_t buf_area{t.ofs_x, t.ofs_y, t.ofs_x + static_cast<int32_t>(t.buf->header.w) - 1,
                       t.ofs_y + static_cast<int32_t>(t.buf->header.h) - 1};
    return lv_area_intersect(out, &area, &t.clip) && lv_area_intersect(out, out, &buf_area);
}

// The colours of a run: one for every pixel, or one per pixel.
template <class Px>
struct SameColor {
    Px c;
    Px operator[](int32_t) const { return c; }
};

template <class Px>
struct ColorRow {
    const Px* c;
    Px operator[](int32_t i) const { return c[i]; }
};

// Fills `n` pixels from `p` with `colors`, at opacity `opa` or, when `opas`
// is given, at the final opacity of each pixel.
template <class D, class Colors>
void fill_row(uint8_t* p,
              int32_t n,
              const Colors& colors,
              lv_opa_t opa,
              const lv_opa_t* opas,
              lv_blend_mode_t mode) {
    if(opas == nullptr && opa >= LV_OPA_MAX && mode == LV_BLEND_MODE_NORMAL) {
        if constexpr(std::is_same_v<Colors, SameColor<typename D::Px>>) {
            D::run(p, n, colors.c);
        } else {
            for(int32_t i = 0; i < n; i++)
                D::set(p + i * D::kSize, colors[i]);
        }
        return;
    }
    for(int32_t i = 0; i < n; i++) {
        lv_opa_t o = opas ? opas[i] : opa;
        if(o != 0) D::mix(p + i * D::kSize, colors[i], o, mode);
    }
}

// Blends `n` source pixels at opacity `opa`, reduced by their coverage
// `mask` when given and, for sources with alpha, by their alpha; the cases
// combine opacities as LVGL's image blending does.
template <class D>
void image_row(uint8_t* p,
               int32_t n,
               const lv_color32_t* src,
               bool has_alpha,
               lv_opa_t opa,
               const lv_opa_t* mask,
               lv_blend_mode_t mode) {
    using color::opa_mix2;
    bool opaque = opa >= LV_OPA_MAX;
    bool plain = mask == nullptr && opaque && mode == LV_BLEND_MODE_NORMAL;
    for(int32_t i = 0; i < n; i++, p += D::kSize) {
        lv_color32_t s = src[i];
        lv_opa_t a = has_alpha ? s.alpha : 255;
        if(a == 0) continue;
        if(plain && a >= LV_OPA_MAX) {
            D::set(p, D::from(s));
            continue;
        }
        lv_opa_t o;
        if(!has_alpha)
            o = mask ? cover_opa(mask[i], opa) : opa;
        else if(mask == nullptr)
            o = opaque ? a : opa_mix2(a, opa);
        else
            o = opaque ? opa_mix2(a, mask[i]) : color::opa_mix3(a, mask[i], opa);
        if(o != 0) D::mix(p, D::from(s), o, mode);
    }
}

}  // namespace lv::draw
