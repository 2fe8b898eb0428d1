#pragma once

// Text layout (internal): UTF-8 decoding, line breaking and widths, the way
// LVGL lays out a label's text.
//
// A line is cut into words at the break characters; a break character is a
// word of its own, so it stays at the end of a line when it fits and starts
// the next one when it does not. A word wider than a whole line is cut at the
// letter that does not fit. A line keeps its trailing blanks and its newline
// in its extent and its width (the newline has none), so a text measured at
// a width lays out the same again at its measured width.

#include <string_view>
#include <vector>

#include "lv_font.h"

namespace lv::text {

struct Line {
    size_t start;  // byte offsets into the text; `end` is past the newline
    size_t end;
    int32_t width;
};

// Per byte of a recoloured text (LVGL's "#RRGGBB text#" commands): a
// command byte, which takes no room and is not drawn, the label's own
// colour, or else the 0xRRGGBB colour of the letter.
constexpr int32_t kRecolorCommand = -2;
constexpr int32_t kRecolorNone = -1;
std::vector<int32_t> recolor_marks(std::string_view text);

struct Options {
    const lv_font_t* font;
    int32_t letter_space;
    int32_t max_width;  // lines wrap at this width unless `expand`
    bool expand;        // never wrap: lines end only at newlines
    // recolor_marks of the text when the label recolours, else null
    const std::vector<int32_t>* marks = nullptr;
};

uint32_t next_letter(std::string_view text, size_t* pos);
// Letters below 32 (newlines, tabs' control codes) take no room and are
// not drawn.
bool is_marker(uint32_t letter);
// The width of text[start, end): advances and letter spaces between them.
int32_t width(
    std::string_view text, size_t start, size_t end, const lv_font_t* font, int32_t letter_space);
// The length in bytes of the line that starts at `start`, and its width.
size_t next_line(std::string_view text, size_t start, const Options& opt, int32_t* line_width);
// The lines of the text; their widths only when `widths` (drawing
// left-aligned text needs none).
std::vector<Line> layout(std::string_view text, const Options& opt, bool widths = true);
// The size of the laid-out text; an empty text is one line high, and a text
// ending in a newline one line higher.
lv_point_t size(std::string_view text, const Options& opt, int32_t line_space);

}  // namespace lv::text
