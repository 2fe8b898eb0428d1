// The timer indicator's labels and the progress bar's fill.

#include <cmath>
#include <string>
#include <vector>

#include "animations.h"
#include "font.h"

namespace asset_gen {
namespace {

// Each label is 14 rows high, and its idle animation repeats every 120 frames.
constexpr int kLabelHeight = 14;
constexpr int kLabelLoop = 120;
constexpr float kPi = 3.14159265f;

// Rounded outline (corner radius 2) of the given width, dark tint inside.
void draw_pill(Canvas& canvas, int width, Color color, float border) {
    // The edge brightness is the border factor of the colour, while the inside is a fixed 10%.
    Color edge = scale(color, border);
    Color inside = scale(color, 0.10f);
    // Fills rows 1..12 and columns 1..width-2 first. The edge is drawn afterwards, so it
    // overwrites the fill where the two meet.
    for(int y = 1; y < kLabelHeight - 1; ++y) {
        for(int x = 1; x < width - 1; ++x)
            canvas.set(x, y, inside);
    }
    for(int x = 2; x < width - 2; ++x) {
        canvas.set(x, 0, edge);
        canvas.set(x, kLabelHeight - 1, edge);
    }
    for(int y = 2; y < kLabelHeight - 2; ++y) {
        canvas.set(0, y, edge);
        canvas.set(width - 1, y, edge);
    }
    // Single pixels at (1,1), (width-2,1) and their bottom twins make the rounded corners. The
    // four outermost corner pixels stay unset.
    for(int corner_y : {1, kLabelHeight - 2}) {
        canvas.set(1, corner_y, edge);
        canvas.set(width - 2, corner_y, edge);
    }
}

int word_x(std::string_view word) {
    // Centres the word in a fixed 40-pixel field, whatever the label's width. For example, a word
    // 24 pixels wide starts at x = 8.
    return (40 - text_width(Font::Bold, word)) / 2;
}

// The word with a diagonal shine centred on column `shine`.
void draw_word(Canvas& canvas, std::string_view word, Color color, float shine) {
    draw_text(Font::Bold, word, word_x(word), 2, [&](int x, int y) {
        // A Gaussian of the distance from a line slanting half a pixel per row about row 7. On
        // that line k is 1; at 2.5 pixels away, k is about 0.37.
        float k = std::exp(-std::pow((x - shine - (y - 7) * 0.5f) / 2.5f, 2.0f));
        canvas.set(x, y, mix(color, kWhite, 0.8f * k));
    });
}

// A lemniscate (the endless loop sign) right of the word, with a bright
// point running around it once per loop.
void draw_endless(Canvas& canvas, Color color, int frame, float opacity, int clip_x) {
    // The sign centres at (52.5, 6.5). With kA = 13.5 it spans x 39..66, and y about 4.8 either
    // side of the centre.
    constexpr float kCx = 52.5f;
    constexpr float kCy = 6.5f;
    constexpr float kA = 13.5f;
    auto point = [](float t, int* x, int* y) {
        float s = std::sin(t);
        float c = std::cos(t);
        float k = 1 + s * s;
        *x = static_cast<int>(std::lround(kCx + kA * c / k));
        *y = static_cast<int>(std::lround(kCy + kA * s * c / k));
    };
    // Keeps the maximum level per pixel, so samples landing on the same pixel do not add up.
    std::vector<float> light(static_cast<size_t>(canvas.width()) * canvas.height(), 0);
    auto put = [&](int x, int y, float level) {
        // Drops samples at or right of clip_x, which callers set to the pill's right border, so
        // the sign never covers it.
        if(!canvas.contains(x, y) || x >= clip_x) return;
        float& cell = light[static_cast<size_t>(y) * canvas.width() + x];
        cell = std::fmax(cell, level);
    };
    // 400 samples over one full turn draw the dim trace at level 0.35.
    for(int i = 0; i < 400; ++i) {
        int x, y;
        point(2 * kPi * i / 400, &x, &y);
        put(x, y, 0.35f);
    }
    // The head goes once around per 120-frame loop. Its 60-sample trail covers 1.6 radians behind
    // it, fading from 1.0 down towards 0.35.
    float head = 2 * kPi * frame / kLabelLoop;
    for(int i = 0; i < 60; ++i) {
        int x, y;
        point(head - 1.6f * i / 60, &x, &y);
        put(x, y, 0.35f + 0.65f * (1 - i / 60.0f));
    }
    for(int y = 0; y < canvas.height(); ++y) {
        for(int x = 0; x < canvas.width(); ++x) {
            float level = light[static_cast<size_t>(y) * canvas.width() + x] * opacity;
            // The level, scaled by opacity, is the blend weight. Levels above 0.8 also tint the
            // colour halfway to white.
            if(level > 0) canvas.blend(x, y, mix(color, kWhite, level > 0.8f ? 0.5f : 0), level);
        }
    }
}

}  // namespace

AnimSource timer_label(std::string_view word_view, Color color, int width) {
    std::string word(word_view);
    return {width, kLabelHeight, kLabelLoop, [=](int frame) {
                Canvas canvas(width, kLabelHeight);
                // The border factor swings between 0.30 and 0.60 once per loop.
                float border = 0.45f + 0.15f * std::sin(2 * kPi * frame / kLabelLoop);
                draw_pill(canvas, width, color, border);
                // The shine crosses the word in the loop's first 40 frames.
                float shine = frame < 40 ? -10 + frame * 60.0f / 40 : 1000.0f;
                draw_word(canvas, word, color, shine);
                // The word fills the first 40 pixels, so only a wider label has room for the sign.
                if(width > 40) draw_endless(canvas, color, frame, 1, width - 2);
                return canvas;
            }};
}

AnimSource timer_label_shrink(std::string_view word_view, Color color) {
    std::string word(word_view);
    // The indicator's width runs 70 -> 40 in 666 ms on the curve (0.3, 0, 0.3, 1).
    int frames = frames_for_ms(666);
    return {70, kLabelHeight, frames, [=](int frame) {
                // Dividing by frames-1 makes the last frame reach p = 1, that is, a width of
                // exactly 40.
                float p = cubic_bezier(0.3f, 0, 0.3f, 1, static_cast<float>(frame) / (frames - 1));
                // For example, p = 0.5 gives a width of 55.
                int width = static_cast<int>(std::lround(70 - 30 * p));
                Canvas canvas(70, kLabelHeight);
                draw_pill(canvas, width, color, 0.45f);
                // A shine fixed at -10 sits left of the word, so the word stays plain while
                // shrinking.
                draw_word(canvas, word, color, -10);
                // The sign fades from opacity 1 at p = 0 to 0 once p reaches 2/3, and its clip
                // follows the pill's moving right edge.
                draw_endless(canvas, color, frame, clamp01(1 - p * 1.5f), width - 2);
                return canvas;
            }};
}

AnimSource progress_fill(Color fill, Color shimmer) {
    constexpr int kWidth = 71;
    constexpr int kFrames = 60;
    return {kWidth, 1, kFrames, [=](int frame) {
                Canvas canvas(kWidth, 1);
                // The bar shows the right end of the strip: the head is the
                // brightest, the shimmer runs into it once a second.
                float pos = -12 + (kWidth + 23) * static_cast<float>(frame) / (kFrames - 1);
                for(int x = 0; x < kWidth; ++x) {
                    // Brightness ramps from 0.55 at x = 0 to 1.0 at x = 70. The last pixel is then
                    // replaced by a 45% white mix, making it the head.
                    Color base = scale(fill, 0.55f + 0.45f * x / (kWidth - 1));
                    if(x == kWidth - 1) base = mix(fill, kWhite, 0.45f);
                    float k = std::exp(-std::pow((x - pos) / 3, 2.0f));
                    canvas.set(x, 0, mix(base, shimmer, k));
                }
                return canvas;
            }};
}

}  // namespace asset_gen
