#pragma once

// A small RGBA picture with the drawing helpers the procedural animations
// share: blending in floating point, easing curves and a hash for noise that
// is the same on every run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace asset_gen {

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A colour with channels 0..255 in floating point, for blending.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
};

constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{255, 255, 255};

Color rgb(uint32_t hex);
Color mix(Color a, Color b, float t);
Color scale(Color c, float k);
Rgba to_rgba(Color c);

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, Rgba fill = {0, 0, 0, 255});

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Rgba get(int x, int y) const { return pixels_[index(x, y)]; }
    Color color(int x, int y) const;
    // Drawing outside the picture is ignored.
    void set(int x, int y, Rgba value);
    void set(int x, int y, Color c) { set(x, y, to_rgba(c)); }
    // Source over: c with opacity alpha (0..1).
    void blend(int x, int y, Color c, float alpha);
    // Additive light, saturating.
    void add(int x, int y, Color c, float k = 1.0f);
    void fill_rect(int x, int y, int w, int h, Color c);
    // Copies src with its top-left corner at (x, y), clipped.
    void paste(const Canvas& src, int x, int y);

    const std::vector<Rgba>& pixels() const { return pixels_; }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

    int width_ = 0;
    int height_ = 0;
    std::vector<Rgba> pixels_;
};

float clamp01(float v);
float smoothstep(float edge0, float edge1, float x);
float ease_in_out(float t);
float ease_out(float t);
// CSS-style cubic Bézier timing curve through (0,0), (x1,y1), (x2,y2), (1,1).
float cubic_bezier(float x1, float y1, float x2, float y2, float t);
// Deterministic noise in 0..1 from integer coordinates.
float noise(uint32_t a, uint32_t b = 0, uint32_t c = 0);

}  // namespace asset_gen
