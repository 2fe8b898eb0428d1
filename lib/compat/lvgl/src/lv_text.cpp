/*
 * Breaks UTF-8 label text into lines that fit a width, measures text, and turns LVGL recolour
 * commands into a colour for each byte. layout and next_line walk the text through next_line_with,
 * which asks next_word for one word at a time and subtracts each word's width from the room left
 * on the line. Each call uses a single Advances object, so cached ASCII widths serve the whole
 * text. When a label recolours, recolor_marks runs first, and its per-byte marks make the command
 * bytes zero-width while measuring. size lays the text out and stacks its lines using the font's
 * line height and the line space.
 */
#include "lv_text.h"

#include <algorithm>
#include <array>

#include "lv_font_fmt_txt.h"

namespace lv::text {

namespace {

// Means that no letter of the current word has gone past the width yet.
constexpr size_t kNoBreak = std::string_view::npos;

// Letters after which a line may break; each one ends the word before it.
bool is_break_char(uint32_t letter) {
    switch(letter) {
    case ' ':
    case ',':
    case '.':
    case ';':
    case ':':
    case '-':
    case '_':
    case ')':
    case ']':
    case '}':
        return true;
    default:
        return false;
    }
}

// The advance widths of one font, remembered for ASCII letters while a text
// is laid out when no font of the chain applies kerning (so that the next
// letter cannot change a width).
class Advances {
public:
    // Widths are cached only when ignores_next finds no kerning in the whole fallback chain.
    // known_ starts at -1, which means the letter has not been measured yet.
    explicit Advances(const lv_font_t* font, const std::vector<int32_t>* marks = nullptr)
        : font_(font), marks_(marks), remember_(ignores_next(font)) {
        known_.fill(-1);
    }
    // The letter at byte `pos`: a recolouring command takes no room.
    int32_t at(size_t pos, uint32_t letter, uint32_t next) {
        // pos is the byte where the letter starts. Bytes marked as recolour commands, such as the
        // '#', the hex digits and the space after them, take no width.
        if(marks_ && pos < marks_->size() && (*marks_)[pos] == kRecolorCommand) return 0;
        return (*this)(letter, next);
    }
    int32_t operator()(uint32_t letter, uint32_t next) {
        if(is_marker(letter)) return 0;
        // When caching is off, and for letters of 128 and above, the width is measured every time,
        // with the real next letter given for kerning.
        if(!remember_ || letter >= known_.size())
            return lv_font_get_glyph_width(font_, letter, next);
        int16_t& w = known_[letter];
        // The first width measured for a letter is kept for every later use, which holds only
        // because without kerning the next letter does not change it.
        if(w < 0) w = static_cast<int16_t>(lv_font_get_glyph_width(font_, letter, next));
        return w;
    }

private:
    // Returns false as soon as any font in the chain uses another glyph lookup, whose kerning
    // cannot be checked here, or has a kerning table.
    static bool ignores_next(const lv_font_t* font) {
        for(const lv_font_t* f = font; f != nullptr; f = f->fallback) {
            if(f->get_glyph_dsc != lv_font_get_glyph_dsc_fmt_txt) return false;
            if(static_cast<const lv_font_fmt_txt_dsc_t*>(f->dsc)->kern_dsc != nullptr) return false;
        }
        return true;
    }
    const lv_font_t* font_;
    const std::vector<int32_t>* marks_;
    bool remember_;
    std::array<int16_t, 128> known_;
};

bool is_newline(uint32_t letter) {
    return letter == '\n' || letter == '\r';
}

// Returns the letter at pos without moving the caller's position, or 0 past the end; 0 stands for
// "no next letter" when kerning.
uint32_t letter_at(std::string_view text, size_t pos) {
    return pos < text.size() ? next_letter(text, &pos) : 0;
}

// The next word of the line from `start`: its end (a break character ends a
// word without belonging to it, unless it is the word) and its width. A word
// that does not fit in `max_width` gives 0, or when `force` (the first word
// of a line) its part that fits.
size_t next_word(std::string_view text,
                 size_t start,
                 Advances& advance,
                 int32_t letter_space,
                 int32_t max_width,
                 int32_t* word_w,
                 bool force) {
    // i is the byte of the current letter and i_next the byte of the next one. The loop decodes
    // one letter ahead, so that each width can be measured with the letter that follows it.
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
        int32_t letter_w = advance.at(i, letter, letter_next);
        cur_w += letter_w;
        // A letter space follows each letter that has width, so cur_w always includes one trailing
        // space, and the overflow test takes it off. Example: max_width 20, letters 8 wide, letter
        // space 2. Two letters give cur_w 20, and 20 - 2 = 18 fits; the third gives 30 - 2 = 28 >
        // 20, so it becomes break_index.
        if(letter_w > 0) cur_w += letter_space;
        // Only the first letter that overflows is recorded; the loop goes on to find where the
        // word ends.
        if(break_index == kNoBreak && cur_w - letter_space > max_width) break_index = i;
        // A break letter or newline stops the word. It is left out of word_len, and its width is
        // left out of word_w unless it opens the word.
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
        // When the word is empty, meaning a break letter opened it, that one letter is consumed.
        // When the word stops at a CR followed by LF, the CR is taken in too, so the caller sees
        // the LF next and ends the line after both bytes.
        if(word_len == 0 || (letter == '\r' && letter_next == '\n')) i = i_next;
        return i - start;
    }
    // Only a line's first word is cut, at its first letter that does not fit. Any other word that
    // is too wide returns 0, so the line ends before it and the word starts the next line.
    if(force) return break_index - start;
    *word_w = 0;
    return 0;
}

}  // namespace

// Decodes one UTF-8 sequence and moves pos past it. The lead byte gives the number of continuation
// bytes (110xxxxx gives 1, 1110xxxx gives 2, 11110xxx gives 3), and each continuation byte adds
// six bits. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. Any other lead byte takes no
// continuation bytes and returns its low three bits. A sequence cut off by the end of the text
// returns the bits read so far, and a position at the end reads 0 and still advances by one.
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

namespace {

// Adds the width of each letter that has width plus one letter space after it, then takes off the
// last space; zero-width letters add no space. Example: three letters 8 wide with space 2 give 30
// - 2 = 28. The kerning neighbour is taken only from inside [start, end).
int32_t width_with(
    std::string_view text, size_t start, size_t end, Advances& advance, int32_t letter_space) {
    int32_t w = 0;
    size_t pos = start;
    while(pos < end) {
        const size_t here = pos;
        uint32_t letter = next_letter(text, &pos);
        int32_t letter_w = advance.at(here, letter, pos < end ? letter_at(text, pos) : 0);
        if(letter_w > 0) w += letter_w + letter_space;
    }
    return w > 0 ? w - letter_space : 0;
}

size_t next_line_with(std::string_view text,
                      size_t start,
                      const Options& opt,
                      Advances& advance,
                      int32_t* line_width) {
    *line_width = 0;
    // When no text remains or there is no font, the line has length 0 and width 0.
    if(start >= text.size() || opt.font == nullptr) return 0;
    // Expand mode cuts lines only at a newline byte and leaves the width at -1 for the caller to
    // measure.
    if(opt.expand) {
        size_t i = start;
        while(i < text.size() && !is_newline(static_cast<uint8_t>(text[i])))
            i++;
        if(i < text.size()) i++;  // the newline belongs to the line
        *line_width = -1;         // not measured on the way
        return i - start;
    }
    int32_t max_width = opt.max_width;
    // The words' widths each end with a letter space, the line's does not.
    int32_t used = 0;
    size_t i = start;
    // Takes words until the room runs out. The first word is forced, so a line always gets as many
    // of its letters as fit.
    while(i < text.size() && max_width > 0) {
        int32_t word_w = 0;
        size_t len = next_word(text, i, advance, opt.letter_space, max_width, &word_w, i == start);
        max_width -= word_w;
        used += word_w;
        if(len == 0) break;
        i += len;
        // A line that starts with a newline holds only that letter: next_word returns the newline
        // as a word of one byte.
        if(is_newline(static_cast<uint8_t>(text[start]))) break;
        // A newline straight after a word ends the line and belongs to it.
        if(i < text.size() && is_newline(static_cast<uint8_t>(text[i]))) {
            i++;
            break;
        }
    }
    // Always at least one letter, so that layout ends.
    if(i == start) {
        next_letter(text, &i);
        *line_width = width_with(text, start, i, advance, opt.letter_space);
        return i - start;
    }
    *line_width = used > 0 ? used - opt.letter_space : 0;
    return i - start;
}

}  // namespace

// Uses a fresh cache with no marks, so recolour command bytes are measured like any other letter.
int32_t width(
    std::string_view text, size_t start, size_t end, const lv_font_t* font, int32_t letter_space) {
    if(font == nullptr) return 0;
    Advances advance(font);
    return width_with(text, start, end, advance, letter_space);
}

size_t next_line(std::string_view text, size_t start, const Options& opt, int32_t* line_width) {
    if(opt.font == nullptr) {
        *line_width = 0;
        return 0;
    }
    Advances advance(opt.font, opt.marks);
    return next_line_with(text, start, opt, advance, line_width);
}

// Each line starts where the previous one ended, and next_line_with returns at least one byte
// while text remains, so the loop ends. A width of -1 from expand mode is measured here only when
// widths is set.
std::vector<Line> layout(std::string_view text, const Options& opt, bool widths) {
    std::vector<Line> lines;
    if(opt.font == nullptr) return lines;
    Advances advance(opt.font, opt.marks);
    size_t start = 0;
    while(start < text.size()) {
        int32_t w = 0;
        size_t end = start + next_line_with(text, start, opt, advance, &w);
        if(w < 0) w = widths ? width_with(text, start, end, advance, opt.letter_space) : 0;
        lines.push_back({start, end, w});
        start = end;
    }
    return lines;
}

// A '#' starts a command. The bytes after it, up to the first space, are the colour parameter, and
// they are marked as command bytes along with the space. The following bytes take that colour
// until a closing '#'. Example: "#ff0000 red#" gives eight command bytes, then "red" as 0xFF0000,
// then a command byte for the final '#'. In plain text, "##" marks its first '#' as a command and
// skips the second, which keeps kRecolorNone and is drawn.
std::vector<int32_t> recolor_marks(std::string_view text) {
    std::vector<int32_t> marks(text.size(), kRecolorNone);
    enum { Normal, Parameter, Coloured } state = Normal;
    int32_t colour = kRecolorNone;
    size_t param_start = 0;
    for(size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        switch(state) {
        case Normal:
            if(c != '#') break;
            marks[i] = kRecolorCommand;
            if(i + 1 < text.size() && text[i + 1] == '#') {
                i++;  // "##" shows one '#'
                break;
            }
            state = Parameter;
            param_start = i + 1;
            break;
        case Parameter:
            marks[i] = kRecolorCommand;
            if(c == ' ') {
                std::string_view hex = text.substr(param_start, i - param_start);
                colour = 0;
                bool valid = hex.size() == 6;
                for(char h : hex) {
                    int v = h >= '0' && h <= '9'   ? h - '0'
                            : h >= 'a' && h <= 'f' ? h - 'a' + 10
                            : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                   : -1;
                    if(v < 0) valid = false;
                    // Builds the colour in base 16. A bad digit adds 0, but valid then discards
                    // the result, as it does for any parameter that is not exactly six digits.
                    colour = colour * 16 + (v < 0 ? 0 : v);
                }
                if(!valid) colour = kRecolorNone;
                state = Coloured;
            }
            break;
        case Coloured:
            if(c == '#') {
                marks[i] = kRecolorCommand;
                state = Normal;
            } else {
                marks[i] = colour;
            }
            break;
        }
    }
    return marks;
}

// The height is n line heights plus n - 1 line spaces. Example: two lines, line height 16, line
// space 4 give 2 * 16 + 4 = 36. A trailing newline adds a line, because layout puts the newline at
// the end of the last line and starts no line after it.
lv_point_t size(std::string_view text, const Options& opt, int32_t line_space) {
    int32_t lh = lv_font_get_line_height(opt.font);
    if(opt.font == nullptr) return {0, 0};
    auto lines = layout(text, opt);
    int32_t w = 0;
    for(const Line& l : lines)
        w = std::max(w, l.width);
    auto n = static_cast<int32_t>(lines.size());
    if(!text.empty() && is_newline(static_cast<uint8_t>(text.back()))) n++;
    // With empty text n is 0, so the size is width 0 and one line high.
    if(n == 0) return {0, lh};
    return {w, n * lh + (n - 1) * line_space};
}

}  // namespace lv::text
