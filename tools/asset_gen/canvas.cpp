/*
 * Implements the colour helpers, the pixel operations of Canvas and the easing and noise functions
 * declared in canvas.h. Colours stay in floating point while they are combined and are rounded and
 * clamped to 0..255 only when written back through to_rgba. blend and add therefore read the
 * stored pixel with color, combine in float and store again. Each pixel write goes through set or
 * an explicit contains check, so drawing off the picture is dropped instead of indexing outside
 * pixels_.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace asset_gen {

// Reads 0xRRGGBB and ignores bits above the low 24, so 0xFF2A1F gives {255, 42, 31}.
Color rgb(uint32_t hex) {
    return {static_cast<float>((hex >> 16) & 0xFF), static_cast<float>((hex >> 8) & 0xFF),
            static_cast<float>(hex & 0xFF)};
}

// Linear interpolation with t left unclamped, so t outside 0..1 extrapolates; blend clamps alpha
// before calling it.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color scale(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

static uint8_t channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

// The alpha of the result is always 255; only blend keeps an existing alpha.
Rgba to_rgba(Color c) {
    return {channel(c.r), channel(c.g), channel(c.b), 255};
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

Color Canvas::color(int x, int y) const {
    Rgba p = get(x, y);
    return {static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b)};
}

void Canvas::set(int x, int y, Rgba value) {
    if(contains(x, y)) pixels_[index(x, y)] = value;
}

// Computes old * (1 - alpha) + c * alpha per channel and then restores the old alpha, so blending
// onto a transparent pixel changes only its colour.
void Canvas::blend(int x, int y, Color c, float alpha) {
    if(!contains(x, y)) return;
    Rgba old = pixels_[index(x, y)];
    Rgba out = to_rgba(mix(color(x, y), c, clamp01(alpha)));
    out.a = old.a;
    pixels_[index(x, y)] = out;
}

// The sum goes through set(Color) and so through channel, which is what makes the light saturate
// at 255.
void Canvas::add(int x, int y, Color c, float k) {
    if(!contains(x, y)) return;
    Color old = color(x, y);
    set(x, y, Color{old.r + c.r * k, old.g + c.g * k, old.b + c.b * k});
}

void Canvas::fill_rect(int x, int y, int w, int h, Color c) {
    for(int j = y; j < y + h; ++j) {
        for(int i = x; i < x + w; ++i)
            set(i, j, c);
    }
}

void Canvas::paste(const Canvas& src, int x, int y) {
    for(int j = 0; j < src.height(); ++j) {
        for(int i = 0; i < src.width(); ++i)
            set(x + i, y + j, src.get(i, j));
    }
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float smoothstep(float edge0, float edge1, float x) {
    float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

float ease_in_out(float t) {
    t = clamp01(t);
    return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

float ease_out(float t) {
    t = clamp01(t);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

// The curve is the Bernstein form with P0 = 0 and P3 = 1; 32 halvings shrink the s interval to
// 2^-32, below float precision, before y is evaluated at its midpoint.
float cubic_bezier(float x1, float y1, float x2, float y2, float t) {
    t = clamp01(t);
    auto curve = [](float p1, float p2, float s) {
        float u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Solve x(s) = t by bisection: x is monotonic for control points in 0..1.
    float lo = 0, hi = 1;
    for(int i = 0; i < 32; ++i) {
        float mid = (lo + hi) / 2;
        (curve(x1, x2, mid) < t ? lo : hi) = mid;
    }
    return curve(y1, y2, (lo + hi) / 2);
}

// The same three inputs always give the same value; the low 24 bits of the mixed hash are divided
// by 2^24 - 1, so 0 and 1 are both reachable.
float noise(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h =
        a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

}  // namespace asset_gen
