#pragma once

// Coverage of rounded rectangles for the software renderer (internal): per
// pixel, and along a row, where only the corner pixels are computed.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lv_draw_sw.h"

namespace lv::draw {

// Coverage (0..255) of a pixel inside `a` by its rounding of radius `r`.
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

// The radius a rectangle can have: at most half its shorter side.
inline int32_t clamp_radius(const lv_area_t& a, int32_t r) {
    int32_t short_side = std::min(lv_area_get_width(&a), lv_area_get_height(&a));
    return std::max(0, std::min(r, short_side / 2));
}

// A rounded rectangle; pixels outside it have coverage 0.
struct RoundRect {
    lv_area_t a;
    int32_t r;

    bool row_outside(int32_t y) const { return y < a.y1 || y > a.y2 || a.x1 > a.x2; }

    // The pixels of row y that are covered fully: [*x1, *x2], empty if
    // *x1 > *x2.
    void full_range(int32_t y, int32_t* x1, int32_t* x2) const {
        if(row_outside(y)) {
            *x1 = 1;
            *x2 = 0;
            return;
        }
        bool corner_row = r > 0 && (y < a.y1 + r || y > a.y2 - r);
        *x1 = corner_row ? a.x1 + r : a.x1;
        *x2 = corner_row ? a.x2 - r : a.x2;
    }

    // True when every pixel of [x1, x2] on row y is covered fully.
    bool row_full(int32_t y, int32_t x1, int32_t x2) const {
        int32_t f1;
        int32_t f2;
        full_range(y, &f1, &f2);
        return x1 >= f1 && x2 <= f2;
    }

    // Coverage of [x1, x2] on row y into `out`; only the corners are computed.
    void row(int32_t y, int32_t x1, int32_t x2, uint8_t* out) const {
        int32_t n = x2 - x1 + 1;
        if(row_outside(y)) {
            std::memset(out, 0, static_cast<size_t>(n));
            return;
        }
        int32_t s1;
        int32_t s2;
        full_range(y, &s1, &s2);
        for(int32_t x = x1; x <= x2; x++) {
            uint8_t* o = out + (x - x1);
            if(x < a.x1 || x > a.x2)
                *o = 0;
            else if(x >= s1 && x <= s2)
                *o = 255;
            else
                *o = round_coverage(a, r, x, y);
        }
    }
};

}  // namespace lv::draw
