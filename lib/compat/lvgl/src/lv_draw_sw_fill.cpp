// Rectangles and borders of the software renderer. A row is split into
// spans: where the shape and the clip mask cover a span fully it is filled
// as one run; only the rows and columns of rounded corners get an opacity
// per pixel.

#include <vector>

#include "lv_draw_sw_blend.h"
#include "lv_draw_sw_mask.h"

namespace lv::draw {
namespace {

// Longest span handled at once; longer spans are cut.
constexpr int32_t kChunk = 256;

// A border: the ring between an outer and an inner rounded rectangle.
struct Ring {
    RoundRect outer;
    RoundRect inner;  // may be empty

    bool inner_touches(int32_t y, int32_t x1, int32_t x2) const {
        return !inner.row_outside(y) && x1 <= inner.a.x2 && x2 >= inner.a.x1;
    }
    // Fully covered pixels of row y within [x1, x2] (see RoundRect).
    void full_range(int32_t y, int32_t x1, int32_t x2, int32_t* f1, int32_t* f2) const {
        outer.full_range(y, f1, f2);
        if(inner_touches(y, x1, x2)) *f2 = *f1 - 1;
    }
    void row(int32_t y, int32_t x1, int32_t x2, uint8_t* out) const {
        outer.row(y, x1, x2, out);
        if(!inner_touches(y, x1, x2)) return;
        uint8_t in[kChunk];
        inner.row(y, x1, x2, in);
        for(int32_t i = 0; i <= x2 - x1; i++)
            out[i] = out[i] > in[i] ? static_cast<uint8_t>(out[i] - in[i]) : 0;
    }
};

// A filled rounded rectangle.
struct Solid {
    RoundRect shape;

    void full_range(int32_t y, int32_t, int32_t, int32_t* f1, int32_t* f2) const {
        shape.full_range(y, f1, f2);
    }
    void row(int32_t y, int32_t x1, int32_t x2, uint8_t* out) const { shape.row(y, x1, x2, out); }
};

template <class Px>
SameColor<Px> shifted(const SameColor<Px>& c, int32_t) {
    return c;
}

template <class Px>
ColorRow<Px> shifted(const ColorRow<Px>& c, int32_t k) {
    return {c.c + k};
}

// Blends [x1, x2] (at most kChunk pixels) of row y with an opacity per
// pixel from the coverage of `shape` and of the target's round mask.
template <class D, class Colors, class Shape>
void fill_partial(const Target& t,
                  int32_t y,
                  int32_t x1,
                  int32_t x2,
                  const Colors& colors,
                  lv_opa_t opa,
                  lv_blend_mode_t mode,
                  const Shape& shape,
                  const RoundRect* mask) {
    int32_t n = x2 - x1 + 1;
    uint8_t cov[kChunk];
    uint8_t m[kChunk];
    lv_opa_t opas[kChunk];
    shape.row(y, x1, x2, cov);
    if(mask) mask->row(y, x1, x2, m);
    for(int32_t i = 0; i < n; i++)
        opas[i] = cover_opa(mask ? mask_mix(cov[i], m[i]) : cov[i], opa);
    fill_row<D>(px_ptr(t, x1, y, D::kSize), n, colors, opa, opas, mode);
}

// Blends [x1, x2] of row y where `shape` covers it, clipped by the target's
// round mask. `colors` starts at x1. The part that both cover fully is one
// run; only the pixels around it get an opacity each.
template <class D, class Colors, class Shape>
void fill_span(const Target& t,
               int32_t y,
               int32_t x1,
               int32_t x2,
               const Colors& colors,
               lv_opa_t opa,
               lv_blend_mode_t mode,
               const Shape& shape) {
    RoundRect mask{};
    int32_t f1;
    int32_t f2;
    shape.full_range(y, x1, x2, &f1, &f2);
    if(t.mask) {
        mask = {t.mask->area, t.mask->radius};
        if(mask.row_outside(y)) return;
        int32_t m1;
        int32_t m2;
        mask.full_range(y, &m1, &m2);
        f1 = std::max(f1, m1);
        f2 = std::min(f2, m2);
    }
    f1 = std::max(f1, x1);
    f2 = std::min(f2, x2);
    if(f1 > f2) {
        f1 = x2 + 1;  // nothing covered fully: all of [x1, x2] per pixel
        f2 = x2;
    }
    const RoundRect* m = t.mask ? &mask : nullptr;
    auto partial = [&](int32_t from, int32_t to) {
        for(int32_t c1 = from; c1 <= to; c1 += kChunk) {
            int32_t c2 = std::min(to, c1 + kChunk - 1);
            fill_partial<D>(t, y, c1, c2, shifted(colors, c1 - x1), opa, mode, shape, m);
        }
    };
    partial(x1, f1 - 1);
    if(f1 <= f2)
        fill_row<D>(px_ptr(t, f1, y, D::kSize), f2 - f1 + 1, shifted(colors, f1 - x1), opa, nullptr,
                    mode);
    partial(f2 + 1, x2);
}

// The colour at `pos` of a two-stop gradient `len` pixels long, as LVGL
// computes its gradient map: the stops sit at 0 and (255 * len) >> 8 (the
// last pixel for up to 256 pixels), between them the weight of `to` is
// pos * 255 / span and each channel is rounded down.
lv_color_t grad_at(lv_color_t from, lv_color_t to, int32_t pos, int32_t len) {
    int32_t last = (255 * len) >> 8;
    if(pos <= 0) return from;
    if(pos >= last) return to;
    auto mix = static_cast<uint32_t>(pos * 255 / last);
    auto channel = [&](uint8_t a, uint8_t b) { return color::udiv255(b * mix + a * (255 - mix)); };
    return {channel(from.blue, to.blue), channel(from.green, to.green), channel(from.red, to.red)};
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
    if(opa <= LV_OPA_MIN || !clipped(t, area, &c)) return;
    Solid shape{{area, clamp_radius(area, radius)}};
    with_format(static_cast<lv_color_format_t>(t.buf->header.cf), [&](auto fmt) {
        using D = decltype(fmt);
        using Px = typename D::Px;
        if(grad_dir == LV_GRAD_DIR_HOR) {
            // One colour per column, converted once for all rows.
            std::vector<Px> cols(static_cast<size_t>(lv_area_get_width(&c)));
            for(int32_t x = c.x1; x <= c.x2; x++) {
                cols[static_cast<size_t>(x - c.x1)] =
                    D::from(grad_at(color, grad_color, x - area.x1, lv_area_get_width(&area)));
            }
            for(int32_t y = c.y1; y <= c.y2; y++)
                fill_span<D>(t, y, c.x1, c.x2, ColorRow<Px>{cols.data()}, opa, mode, shape);
            return;
        }
        Px px = D::from(color);
        for(int32_t y = c.y1; y <= c.y2; y++) {
            if(grad_dir == LV_GRAD_DIR_VER)
                px = D::from(grad_at(color, grad_color, y - area.y1, lv_area_get_height(&area)));
            fill_span<D>(t, y, c.x1, c.x2, SameColor<Px>{px}, opa, mode, shape);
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
    Ring ring{{area, r},
              {{area.x1 + width, area.y1 + width, area.x2 - width, area.y2 - width},
               std::max(0, r - width)}};
    lv_area_t c;
    if(opa <= LV_OPA_MIN || !clipped(t, area, &c)) return;
    const lv_area_t& in = ring.inner.a;
    with_format(static_cast<lv_color_format_t>(t.buf->header.cf), [&](auto fmt) {
        using D = decltype(fmt);
        SameColor<typename D::Px> px{D::from(color)};
        auto span = [&](int32_t y, int32_t x1, int32_t x2) {
            x1 = std::max(x1, c.x1);
            x2 = std::min(x2, c.x2);
            if(x1 <= x2) fill_span<D>(t, y, x1, x2, px, opa, mode, ring);
        };
        for(int32_t y = c.y1; y <= c.y2; y++) {
            if(!ring.inner_touches(y, c.x1, c.x2)) {
                span(y, c.x1, c.x2);
                continue;
            }
            // Left and right sides; inside the inner rectangle only its
            // rounded corners leave some border.
            span(y, c.x1, in.x1 - 1);
            span(y, in.x2 + 1, c.x2);
            const RoundRect& ir = ring.inner;
            bool corner_row = ir.r > 0 && (y < in.y1 + ir.r || y > in.y2 - ir.r);
            if(!corner_row) continue;
            int32_t s1 = in.x1 + ir.r;
            int32_t s2 = in.x2 - ir.r;
            if(s1 > s2) {
                span(y, in.x1, in.x2);
            } else {
                span(y, in.x1, s1 - 1);
                span(y, s2 + 1, in.x2);
            }
        }
    });
}

}  // namespace lv::draw
