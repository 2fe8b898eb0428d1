#include "lv_text.h"

#include <algorithm>

namespace lv::text {

namespace {

constexpr std::string_view kBreakChars = " ,.;:-_)]}";
constexpr size_t kNoBreak = std::string_view::npos;

bool is_break_char(uint32_t letter) {
    return letter < 0x80 && kBreakChars.find(static_cast<char>(letter)) != std::string_view::npos;
}

bool is_newline(uint32_t letter) {
    return letter == '\n' || letter == '\r';
}

uint32_t letter_at(std::string_view text, size_t pos) {
    return pos < text.size() ? next_letter(text, &pos) : 0;
}

// The next word of the line from `start`: its end (a break character ends a
// word without belonging to it, unless it is the word) and its width. A word
// that does not fit in `max_width` gives 0, or when `force` (the first word
// of a line) its part that fits.
size_t next_word(std::string_view text,
                 size_t start,
                 const lv_font_t* font,
                 int32_t letter_space,
                 int32_t max_width,
                 int32_t* word_w,
                 bool force) {
    size_t i = start;
    size_t i_next = start;
    uint32_t letter = next_letter(text, &i_next);
    uint32_t letter_next = 0;
    int32_t cur_w = 0;
    size_t word_len = 0;
    size_t break_index = kNoBreak;
    while(i < text.size()) {
        size_t i_next_next = i_next;
        letter_next = i_next < text.size() ? next_letter(text, &i_next_next) : 0;
        word_len++;
        int32_t letter_w =
            is_marker(letter) ? 0 : lv_font_get_glyph_width(font, letter, letter_next);
        cur_w += letter_w;
        if(letter_w > 0) cur_w += letter_space;
        if(break_index == kNoBreak && cur_w - letter_space > max_width) break_index = i;
        if(is_newline(letter) || is_break_char(letter)) {
            // A break character opening the word is the word.
            if(i == start && break_index == kNoBreak) *word_w = cur_w;
            word_len--;
            break;
        }
        if(break_index == kNoBreak) *word_w = cur_w;
        i = i_next;
        i_next = i_next_next;
        letter = letter_next;
    }
    if(break_index == kNoBreak) {
        if(word_len == 0 || (letter == '\r' && letter_next == '\n')) i = i_next;
        return i - start;
    }
    if(force) return break_index - start;
    *word_w = 0;
    return 0;
}

}  // namespace

uint32_t next_letter(std::string_view text, size_t* pos) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(i < text.size() ? text[i] : 0); };
    uint8_t c = byte(*pos);
    if(c < 0x80) {
        (*pos)++;
        return c;
    }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    uint32_t letter = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    (*pos)++;
    for(int i = 0; i < extra && *pos < text.size(); i++, (*pos)++)
        letter = (letter << 6) | (byte(*pos) & 0x3F);
    return letter;
}

bool is_marker(uint32_t letter) {
    return letter < 32;
}

int32_t width(
    std::string_view text, size_t start, size_t end, const lv_font_t* font, int32_t letter_space) {
    if(font == nullptr) return 0;
    int32_t w = 0;
    size_t pos = start;
    while(pos < end) {
        uint32_t letter = next_letter(text, &pos);
        uint32_t next = pos < end ? letter_at(text, pos) : 0;
        int32_t letter_w = is_marker(letter) ? 0 : lv_font_get_glyph_width(font, letter, next);
        if(letter_w > 0) w += letter_w + letter_space;
    }
    return w > 0 ? w - letter_space : 0;
}

size_t next_line(std::string_view text, size_t start, const Options& opt) {
    if(start >= text.size() || opt.font == nullptr) return 0;
    if(opt.expand) {
        size_t i = start;
        while(i < text.size() && !is_newline(static_cast<uint8_t>(text[i])))
            i++;
        if(i < text.size()) i++;  // the newline belongs to the line
        return i - start;
    }
    int32_t max_width = opt.max_width;
    size_t i = start;
    while(i < text.size() && max_width > 0) {
        int32_t word_w = 0;
        size_t advance =
            next_word(text, i, opt.font, opt.letter_space, max_width, &word_w, i == start);
        max_width -= word_w;
        if(advance == 0) break;
        i += advance;
        if(is_newline(static_cast<uint8_t>(text[start]))) break;
        if(i < text.size() && is_newline(static_cast<uint8_t>(text[i]))) {
            i++;
            break;
        }
    }
    // Always at least one letter, so that layout ends.
    if(i == start) next_letter(text, &i);
    return i - start;
}

std::vector<Line> layout(std::string_view text, const Options& opt) {
    std::vector<Line> lines;
    if(opt.font == nullptr) return lines;
    size_t start = 0;
    while(start < text.size()) {
        size_t end = start + next_line(text, start, opt);
        lines.push_back({start, end, width(text, start, end, opt.font, opt.letter_space)});
        start = end;
    }
    return lines;
}

lv_point_t size(std::string_view text, const Options& opt, int32_t line_space) {
    int32_t lh = lv_font_get_line_height(opt.font);
    if(opt.font == nullptr) return {0, 0};
    auto lines = layout(text, opt);
    int32_t w = 0;
    for(const Line& l : lines)
        w = std::max(w, l.width);
    auto n = static_cast<int32_t>(lines.size());
    if(!text.empty() && is_newline(static_cast<uint8_t>(text.back()))) n++;
    if(n == 0) return {0, lh};
    return {w, n * lh + (n - 1) * line_space};
}

}  // namespace lv::text
