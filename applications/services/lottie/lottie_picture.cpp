#include "lottie_picture.h"

#include <rlottie.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace lottie {

namespace {

// The renderer keeps parsed animations in a cache by key; every load here
// is a file of its own (and slots change the text under the same file), so
// the cache only holds memory and could hand back a stale model.
void disable_model_cache() {
    static const bool disabled = (rlottie::configureModelCacheSize(0), true);
    (void)disabled;
}

}  // namespace

const char* picture_error_text(PictureError error) {
    static constexpr std::array kTexts = {"none",      "not a Lottie animation", "no size",
                                          "no frames", "bad frame rate",         "too large"};
    return kTexts[static_cast<size_t>(error)];
}

PictureError picture_load(const std::string& text, Picture& out) {
    disable_model_cache();
    Animation animation(lottie_animation_from_data(text.c_str(), "", ""));
    if(!animation) return PictureError::NotLottie;
    size_t width = 0;
    size_t height = 0;
    lottie_animation_get_size(animation.get(), &width, &height);
    if(width == 0 || height == 0) return PictureError::NoSize;
    const size_t frames = lottie_animation_get_totalframe(animation.get());
    if(frames == 0) return PictureError::NoFrames;
    // NOTE: rlottie's duration counts one frame less than the animation
    // has (0 s for a one-frame animation); the frame rate is the file's own.
    const double fps = lottie_animation_get_framerate(animation.get());
    if(!(fps > 0.0 && fps <= kMaxFps)) return PictureError::BadFrameRate;
    out.animation = std::move(animation);
    out.width = width;
    out.height = height;
    out.total_frames = frames;
    out.fps = fps;
    return PictureError::None;
}

PictureError picture_canvas_size(const Picture& picture,
                                 uint16_t box_width,
                                 uint16_t box_height,
                                 CanvasSize& out) {
    double width = static_cast<double>(picture.width);
    double height = static_cast<double>(picture.height);
    if(box_width > 0 && box_height > 0) {
        const double scale = std::min(box_width / width, box_height / height);
        width = std::max(1.0, std::round(width * scale));
        height = std::max(1.0, std::round(height * scale));
    }
    if(width * height > static_cast<double>(kMaxCanvasPixels)) return PictureError::TooLarge;
    out = {static_cast<int32_t>(width), static_cast<int32_t>(height)};
    return PictureError::None;
}

void picture_render(const Picture& picture, size_t frame, uint32_t* pixels, CanvasSize size) {
    const auto width = static_cast<size_t>(size.width);
    const auto height = static_cast<size_t>(size.height);
    std::memset(pixels, 0, width * height * sizeof(uint32_t));
    lottie_animation_render(picture.animation.get(), std::min(frame, picture.total_frames - 1),
                            pixels, width, height, width * sizeof(uint32_t));
}

}  // namespace lottie
