#pragma once

// The firmware's animation file (".anim", see anim_image_file.h) from and to
// frames, and frame strips: frames side by side or stacked in one picture.

#include <cstdint>
#include <string>
#include <vector>

#include "anim_image_file.h"
#include "picture.h"

namespace orvo::assets {

enum class AnimFormat : uint8_t {
    RGB888 = 3,  // bytes per pixel
    L8 = 1,
};

// Frames of one size, opaque; L8 also needs them gray. fps at most 100.
bool anim_encode(const std::vector<Picture>& frames,
                 uint32_t fps,
                 AnimFormat format,
                 std::vector<uint8_t>* anim,
                 std::string* error);
// The same checks as the firmware's before any frame is read.
bool anim_decode(const std::vector<uint8_t>& anim,
                 AnimImageFileHeader* header,
                 std::vector<Picture>* frames,
                 std::string* error);

// Cuts `strip` into frame_width x frame_height frames, left to right when
// they lie side by side, top to bottom when stacked.
bool strip_split(const Picture& strip,
                 uint32_t frame_width,
                 uint32_t frame_height,
                 std::vector<Picture>* frames,
                 std::string* error);
Picture strip_join(const std::vector<Picture>& frames, bool stacked);

}  // namespace orvo::assets
