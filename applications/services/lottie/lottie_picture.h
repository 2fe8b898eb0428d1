#pragma once

// One Lottie animation in the renderer (rlottie) and the canvas it draws
// into: loaded from the file's text with the checks that keep a bad file
// from costing more than a false result, and frames rendered into a
// caller's ARGB8888 buffer (premultiplied, no row padding), the colour
// format LVGL's canvas shows. Pure: no firmware runtime.

#include <rlottie_capi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lottie {

// Larger files are refused before they are read.
inline constexpr size_t kMaxFileBytes = 2 * 1024 * 1024;
// The largest canvas: 256 KiB of pixels, held twice (the service's and the
// widget's copy) on a heap of a few MiB. The displays are 72 x 16 and
// 160 x 80; larger animations are fitted to them.
inline constexpr size_t kMaxCanvasPixels = 256 * 256;
// A frame period of at least 1 ms.
inline constexpr double kMaxFps = 1000.0;

struct AnimationDestroy {
    void operator()(Lottie_Animation* animation) const { lottie_animation_destroy(animation); }
};
using Animation = std::unique_ptr<Lottie_Animation, AnimationDestroy>;

enum class PictureError {
    None,
    NotLottie,     // the renderer refused the text
    NoSize,        // width or height zero
    NoFrames,      // no frame
    BadFrameRate,  // zero, negative or above kMaxFps
    TooLarge,      // the canvas would exceed kMaxCanvasPixels
};

const char* picture_error_text(PictureError error);

struct CanvasSize {
    int32_t width;
    int32_t height;
};

struct Picture {
    Animation animation;
    size_t width = 0;  // the picture's own size
    size_t height = 0;
    size_t total_frames = 0;
    double fps = 0;
};

// `text` is the animation's JSON.
PictureError picture_load(const std::string& text, Picture& out);

// The canvas for `picture`: its own size, or with a box (both sides above
// 0) the largest size of the same shape that fits the box.
PictureError picture_canvas_size(const Picture& picture,
                                 uint16_t box_width,
                                 uint16_t box_height,
                                 CanvasSize& out);

// Clears `pixels` (size.width x size.height) and draws `frame` (clamped to
// the last one) scaled to fill them.
void picture_render(const Picture& picture, size_t frame, uint32_t* pixels, CanvasSize size);

}  // namespace lottie
