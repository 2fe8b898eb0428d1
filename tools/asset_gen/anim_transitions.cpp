// Screen transition masks, played by the transition overlay over the frozen
// old picture (in_ms) and then over the new scene (out_ms).

#include <cmath>

#include "animations.h"

namespace asset_gen {
namespace {

constexpr int kWidth = 72;
constexpr int kHeight = 16;
// The mask holds full cover for one frame either side of in_ms, so the
// moment the overlay swaps the pictures is hidden whatever the frame timing.
constexpr float kHoldMs = 1000.0f / kFps;

struct Phase {
    float cover;   // 0 -> 1 over in_ms
    float reveal;  // 0 -> 1 over out_ms
    bool revealing;
};

Phase phase_at(int frame, int frames, int in_ms, int out_ms) {
    float t = frame * 1000.0f / kFps;
    if(frame == frames - 1) return {1, 1, true};
    if(t < in_ms) return {smoothstep(0, in_ms - kHoldMs, t), 0, false};
    return {1, smoothstep(in_ms + kHoldMs, static_cast<float>(in_ms + out_ms), t), true};
}

// Distance from the screen's centre in a metric where the screen's edges are
// near 1 and circles look round-ish on the wide matrix.
float centre_distance(int x, int y) {
    float dx = (x + 0.5f - kWidth / 2.0f) / 36.0f;
    float dy = (y + 0.5f - kHeight / 2.0f) / 16.0f;
    return std::sqrt(dx * dx + dy * dy);
}

template <typename Pixel>
AnimSource transition(int in_ms, int out_ms, Pixel pixel) {
    int frames = frames_for_ms(in_ms + out_ms);
    return {kWidth, kHeight, frames, [=](int frame) {
                Phase phase = phase_at(frame, frames, in_ms, out_ms);
                Canvas canvas(kWidth, kHeight);
                for(int y = 0; y < kHeight; ++y) {
                    for(int x = 0; x < kWidth; ++x)
                        canvas.set(x, y, pixel(x, y, phase));
                }
                return canvas;
            }};
}

}  // namespace

AnimSource oval_transition(int in_ms, int out_ms) {
    // An iris: white inside the oval keeps the picture, black outside hides it.
    return transition(in_ms, out_ms, [](int x, int y, Phase phase) {
        float open = phase.revealing ? ease_in_out(phase.reveal) : 1 - ease_in_out(phase.cover);
        constexpr float kFeather = 0.12f;
        float radius = open * (1.2f + kFeather);
        float v = 1 - smoothstep(radius - kFeather, radius, centre_distance(x, y));
        if(open <= 0) v = 0;
        // The soft edge warms slightly, like light through a lens.
        return Color{255 * v, 255 * std::pow(v, 1.3f), 255 * std::pow(v, 1.7f)};
    });
}

AnimSource skip_transition(int in_ms, int out_ms) {
    // Fast-forward: a white chevron front sweeps right, then its back edge
    // follows and uncovers the new scene from the left.
    return transition(in_ms, out_ms, [](int x, int y, Phase phase) {
        float bend = 1.2f * std::fabs(y + 0.5f - kHeight / 2.0f);
        float v;
        if(!phase.revealing) {
            float front = -10 + 98 * ease_in_out(phase.cover) - bend;
            v = clamp01((front - x) / 8);
        } else {
            float back = -17 + 98 * ease_in_out(phase.reveal) - bend;
            v = clamp01((x - back) / 8);
        }
        // Rows streak a little differently, like motion blur.
        float streak = 0.85f + 0.15f * noise(static_cast<uint32_t>(y), 11);
        if(v < 1) v *= streak;
        return scale(mix(rgb(0x2F6BFF), kWhite, v), smoothstep(0, 0.5f, v));
    });
}

AnimSource select_transition(int in_ms, int out_ms, Color tint) {
    // A flash from the centre, then a ring of the tint opening outwards.
    return transition(in_ms, out_ms, [tint](int x, int y, Phase phase) {
        float d = centre_distance(x, y);
        if(!phase.revealing) {
            float v = smoothstep(0, 1, phase.cover * 1.6f - d * 0.5f);
            return scale(mix(tint, kWhite, v), v);
        }
        float r = phase.reveal;
        float radius = r * 1.3f;
        float outside = smoothstep(radius - 0.25f, radius, d);
        float fade = std::pow(1 - r, 1.5f);
        Color base = scale(mix(kWhite, tint, clamp01(r * 3)), fade * outside);
        float ring = std::exp(-std::pow((d - radius) / 0.08f, 2.0f)) * (1 - r);
        Color glow = scale(mix(tint, kWhite, 0.35f), ring);
        return Color{base.r + glow.r, base.g + glow.g, base.b + glow.b};
    });
}

AnimSource done_transition(int in_ms, int out_ms, Color tint) {
    // A curtain of light opens from the centre, then breaks up into sparks of
    // the tint that fade out.
    return transition(in_ms, out_ms, [tint](int x, int y, Phase phase) {
        float dx = std::fabs(x + 0.5f - kWidth / 2.0f);
        if(!phase.revealing) {
            float v = clamp01((phase.cover * 44 - dx) / 6);
            return scale(mix(tint, kWhite, v), v);
        }
        float r = phase.reveal;
        auto ux = static_cast<uint32_t>(x);
        auto uy = static_cast<uint32_t>(y);
        // Centre first, with a ragged front.
        float threshold = 0.62f * dx / 36 + 0.35f * noise(ux, uy);
        Color c;
        if(r < threshold) {
            c = scale(mix(kWhite, tint, smoothstep(0, threshold, r)), 1 - 0.3f * r);
        } else {
            c = scale(tint, std::exp(-(r - threshold) * 12) * (1 - r));
        }
        if(noise(ux, uy, 7) > 0.9f) {
            float twinkle = std::fmax(0, std::sin((r * 6 + noise(ux, uy, 3)) * 3.14159f * 2));
            float k = twinkle * (1 - r) * (1 - r);
            c = Color{c.r + 255 * k, c.g + 255 * k, c.b + 255 * k};
        }
        return c;
    });
}

AnimSource pause_transition() {
    constexpr int kFrames = 30;
    return {kWidth, kHeight, kFrames, [](int frame) {
                float t = static_cast<float>(frame) / (kFrames - 1);
                float reach = ease_out(t) * 10;
                float bright = 0.7f * (1 - t) * (1 - t);
                Canvas canvas(kWidth, kHeight);
                for(int y = 0; y < kHeight; ++y) {
                    float dy = std::fabs(y + 0.5f - kHeight / 2.0f);
                    float band = std::exp(-std::pow((dy - reach) / 1.5f, 2.0f)) * bright;
                    float inner = dy < reach ? 0.25f * (1 - t) * (1 - t) : 0;
                    Color c = scale(rgb(0xB4C8FF), band + inner);
                    for(int x = 0; x < kWidth; ++x)
                        canvas.set(x, y, c);
                }
                return canvas;
            }};
}

}  // namespace asset_gen
