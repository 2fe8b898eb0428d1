// Glyphs of the software renderer; rectangles and borders are in
// lv_draw_sw_fill.cpp, images in lv_draw_sw_image.cpp.

#include "lv_draw_sw.h"

#include "lv_draw_sw_blend.h"
#include "lv_draw_sw_mask.h"

namespace lv::draw {
namespace {

// The opacity left at (x, y) by the target's rounded clip mask.
inline lv_opa_t clip_mask_opa(const Target& t, int32_t x, int32_t y, lv_opa_t opa) {
    if(t.mask == nullptr) return opa;
    RoundRect clip{t.mask->area, t.mask->radius};
    uint8_t m = clip.row_outside(y) || x < clip.a.x1 || x > clip.a.x2
                    ? 0
                    : round_coverage(clip.a, clip.r, x, y);
    return mask_mix(opa, m);
}

// One row of a glyph's A8 mask onto the pixels from `p` on: fully covered
// pixels of a normal blend at full opacity take the colour as it is.
template <typename F>
void glyph_row(const Target& t,
               lv_point_t at,
               uint8_t* p,
               const uint8_t* mask,
               int32_t n,
               typename F::Px px,
               lv_opa_t opa,
               lv_blend_mode_t mode) {
    bool direct = opa >= LV_OPA_MAX && mode == LV_BLEND_MODE_NORMAL && t.mask == nullptr;
    for(int32_t i = 0; i < n; i++, p += F::kSize) {
        uint8_t m = mask[i];
        if(m <= LV_OPA_MIN) continue;
        if(direct && m >= LV_OPA_MAX) {
            F::set(p, px);
            continue;
        }
        lv_opa_t o = clip_mask_opa(t, at.x + i, at.y, cover_opa(m, opa));
        if(o <= LV_OPA_MIN) continue;
        if(o >= LV_OPA_MAX && mode == LV_BLEND_MODE_NORMAL)
            F::set(p, px);
        else
            F::mix(p, px, o, mode);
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
        typename F::Px px = F::from(color);  // converted once per glyph
        for(int32_t py = c.y1; py <= c.y2; py++) {
            const uint8_t* row =
                mask.data + static_cast<size_t>(py - y) * mask.header.stride + (c.x1 - x);
            glyph_row<F>(t, {c.x1, py}, px_ptr(t, c.x1, py, F::kSize), row, c.x2 - c.x1 + 1, px,
                         opa, mode);
        }
    });
}

}  // namespace lv::draw
