#include "lv_text.h"

#include <algorithm>
#include <cctype>

namespace lv::text {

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

namespace {

bool is_hex6_space(std::string_view text, size_t pos) {
    if(pos + 7 > text.size()) return false;
    for(size_t i = 0; i < 6; i++) {
        if(!std::isxdigit(static_cast<unsigned char>(text[pos + i]))) return false;
    }
    return text[pos + 6] == ' ';
}

// Width of one letter in a line, 0 for colour commands (which the position
// skips over).
int32_t letter_width(std::string_view text, size_t* pos, const Options& opt, bool* in_cmd) {
    if(opt.recolor && text[*pos] == '#') {
        if(*in_cmd) {
            *in_cmd = false;
            (*pos)++;
            return 0;
        }
        if(is_hex6_space(text, *pos + 1)) {
            *in_cmd = true;
            *pos += 8;
            return 0;
        }
    }
    size_t p = *pos;
    uint32_t letter = next_letter(text, pos);
    size_t q = *pos;
    uint32_t next = q < text.size() ? next_letter(text, &q) : 0;
    (void)p;
    return lv_font_get_glyph_width(opt.font, letter, next) + opt.letter_space;
}

}  // namespace

std::vector<Line> layout(std::string_view text, const Options& opt) {
    std::vector<Line> lines;
    if(opt.font == nullptr) return lines;
    size_t pos = 0;
    bool in_cmd = false;
    while(pos <= text.size()) {
        Line line{pos, pos, 0};
        size_t last_space_end = std::string_view::npos;
        int32_t width_at_space = 0;
        bool cmd_at_space = false;
        bool ended_by_newline = false;
        while(pos < text.size()) {
            if(text[pos] == '\n') {
                line.end = pos;
                pos++;
                ended_by_newline = true;
                break;
            }
            size_t before = pos;
            bool cmd_before = in_cmd;
            int32_t w = letter_width(text, &pos, opt, &in_cmd);
            if(opt.wrap && line.width + w - opt.letter_space > opt.max_width &&
               before > line.start) {
                if(last_space_end != std::string_view::npos) {
                    // Break after the last blank; the blank does not count.
                    line.end = last_space_end - 1;
                    line.width = width_at_space;
                    pos = last_space_end;
                    in_cmd = cmd_at_space;
                } else {
                    line.end = before;
                    pos = before;
                    in_cmd = cmd_before;
                }
                ended_by_newline = true;
                break;
            }
            if(text[before] == ' ') {
                width_at_space = line.width;
                last_space_end = pos;
                cmd_at_space = in_cmd;
            }
            line.width += w;
            line.end = pos;
        }
        if(line.width > 0) line.width -= opt.letter_space;
        lines.push_back(line);
        if(!ended_by_newline) break;
        if(pos >= text.size() && text.back() != '\n') break;
    }
    return lines;
}

lv_point_t size(std::string_view text, const Options& opt, int32_t line_space) {
    int32_t lh = lv_font_get_line_height(opt.font);
    if(text.empty() || opt.font == nullptr) return {0, lh};
    auto lines = layout(text, opt);
    int32_t w = 0;
    for(const Line& l : lines)
        w = std::max(w, l.width);
    auto n = static_cast<int32_t>(lines.size());
    return {w, n * lh + (n - 1) * line_space};
}

}  // namespace lv::text
