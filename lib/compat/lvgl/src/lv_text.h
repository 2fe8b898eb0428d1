#pragma once

// Text layout (internal): UTF-8 decoding, line breaking and widths, with
// the label's inline colour commands "#RRGGBB text#".

#include <string_view>
#include <vector>

#include "lv_font.h"

namespace lv::text {

struct Line {
    size_t start;  // byte offsets into the text
    size_t end;
    int32_t width;
};

struct Options {
    const lv_font_t* font;
    int32_t letter_space;
    int32_t max_width;  // lines wrap at this width when `wrap`
    bool wrap;
    bool recolor;
};

uint32_t next_letter(std::string_view text, size_t* pos);
std::vector<Line> layout(std::string_view text, const Options& opt);
// The size of the laid-out text; an empty text is one line high.
lv_point_t size(std::string_view text, const Options& opt, int32_t line_space);

}  // namespace lv::text
