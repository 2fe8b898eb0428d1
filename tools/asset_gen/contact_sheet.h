#pragma once

// One picture of every image and a few frames of every animation, enlarged
// with a visible pixel grid and captioned, for review.

#include <string>
#include <vector>

#include "canvas.h"

namespace asset_gen {

struct SheetItem {
    std::string caption;
    std::vector<Canvas> frames;
    std::vector<int> frame_numbers;  // captions under the frames; empty for stills
};

Canvas render_contact_sheet(const std::vector<SheetItem>& items);

}  // namespace asset_gen
