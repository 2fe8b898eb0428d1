// Glyphs of the software renderer; rectangles and borders are in
// lv_draw_sw_fill.cpp, images in lv_draw_sw_image.cpp.

#include "lv_draw_sw.h"

#include "lv_draw_sw_blend.h"
#include "lv_draw_sw_mask.h"

namespace lv::draw {
namespace {

inline lv_opa_t mask_opa(const Target& t, int32_t x, int32_t y, lv_opa_t opa) {
    if(t.mask == nullptr) return opa;
    uint8_t m = round_coverage(t.mask->area, t.mask->radius, x, y);
    if(x < t.mask->area.x1 || x > t.mask->area.x2 || y < t.mask->area.y1 || y > t.mask->area.y2)
        m = 0;
    uint32_t v = uint32_t{opa} * m;
    return m == 255 ? opa : static_cast<lv_opa_t>((v + 1 + (v >> 8)) >> 8);
}

}  // namespace

void glyph(const Target& t,
           int32_t x,
           int32_t y,
           int32_t w,
           int32_t h,
           const uint8_t* bitmap,
           lv_color_t color,
           lv_opa_t opa,
           lv_blend_mode_t mode) {
    lv_area_t area{x, y, x + w - 1, y + h - 1};
    lv_area_t c;
    if(bitmap == nullptr || opa < LV_OPA_MIN || w <= 0 || h <= 0 || !clipped(t, area, &c)) return;
    auto row_bytes = static_cast<size_t>((w + 7) / 8);
    with_format(static_cast<lv_color_format_t>(t.buf->header.cf), [&](auto fmt) {
        using F = decltype(fmt);
        for(int32_t py = c.y1; py <= c.y2; py++) {
            const uint8_t* row = bitmap + static_cast<size_t>(py - y) * row_bytes;
            uint8_t* p = px_ptr(t, c.x1, py, F::kSize);
            for(int32_t px = c.x1; px <= c.x2; px++, p += F::kSize) {
                int32_t bit = px - x;
                if(!(row[bit >> 3] & (0x80 >> (bit & 7)))) continue;
                lv_opa_t o = mask_opa(t, px, py, opa);
                if(o) F::put(p, color, o, mode);
            }
        }
    });
}

}  // namespace lv::draw
