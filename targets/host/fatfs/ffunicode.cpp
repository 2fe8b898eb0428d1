// FAT's up-case conversion and the name rules built on it (fat_name.h).
// FAT compares long names without regard to case through one up-case table
// of the Basic Multilingual Plane; characters beyond it keep their case.

#include <cstddef>
#include <optional>

#include "fat_name.h"
#include "ff.h"

namespace {

// Lower-case letters from `first` to `last` whose upper case is `delta`
// away. With `step` 2 only every second one, from `first`, is a letter of
// the block: the blocks where upper and lower case alternate.
struct CaseRange {
    uint16_t first;
    uint16_t last;
    int16_t delta;
    uint8_t step;
};

// Sorted by `first`.
constexpr CaseRange kUpperCase[] = {
    {0x0061, 0x007A, -32, 1},     // a-z
    {0x00B5, 0x00B5, 743, 1},     // micro sign
    {0x00E0, 0x00F6, -32, 1},     // Latin-1
    {0x00F8, 0x00FE, -32, 1},     //
    {0x00FF, 0x00FF, 121, 1},     // y with diaeresis
    {0x0101, 0x012F, -1, 2},      // Latin Extended-A
    {0x0131, 0x0131, -232, 1},    // dotless i
    {0x0133, 0x0137, -1, 2},      //
    {0x013A, 0x0148, -1, 2},      //
    {0x014B, 0x0177, -1, 2},      //
    {0x017A, 0x017E, -1, 2},      //
    {0x017F, 0x017F, -300, 1},    // long s
    {0x0180, 0x0180, 195, 1},     // Latin Extended-B
    {0x0183, 0x0185, -1, 2},      //
    {0x0188, 0x0188, -1, 1},      //
    {0x018C, 0x018C, -1, 1},      //
    {0x0192, 0x0192, -1, 1},      //
    {0x0195, 0x0195, 97, 1},      //
    {0x0199, 0x0199, -1, 1},      //
    {0x019A, 0x019A, 163, 1},     //
    {0x019E, 0x019E, 130, 1},     //
    {0x01A1, 0x01A5, -1, 2},      //
    {0x01A8, 0x01A8, -1, 1},      //
    {0x01AD, 0x01AD, -1, 1},      //
    {0x01B0, 0x01B0, -1, 1},      //
    {0x01B4, 0x01B6, -1, 2},      //
    {0x01B9, 0x01B9, -1, 1},      //
    {0x01BD, 0x01BD, -1, 1},      //
    {0x01BF, 0x01BF, 56, 1},      //
    {0x01C5, 0x01C5, -1, 1},      // the digraphs: title case and lower case
    {0x01C6, 0x01C6, -2, 1},      //
    {0x01C8, 0x01C8, -1, 1},      //
    {0x01C9, 0x01C9, -2, 1},      //
    {0x01CB, 0x01CB, -1, 1},      //
    {0x01CC, 0x01CC, -2, 1},      //
    {0x01CE, 0x01DC, -1, 2},      //
    {0x01DD, 0x01DD, -79, 1},     //
    {0x01DF, 0x01EF, -1, 2},      //
    {0x01F2, 0x01F2, -1, 1},      //
    {0x01F3, 0x01F3, -2, 1},      //
    {0x01F5, 0x01F5, -1, 1},      //
    {0x01F9, 0x021F, -1, 2},      //
    {0x0223, 0x0233, -1, 2},      //
    {0x023C, 0x023C, -1, 1},      //
    {0x0242, 0x0242, -1, 1},      //
    {0x0247, 0x024F, -1, 2},      //
    {0x0253, 0x0253, -210, 1},    // IPA letters with Latin capitals
    {0x0254, 0x0254, -206, 1},    //
    {0x0256, 0x0257, -205, 1},    //
    {0x0259, 0x0259, -202, 1},    //
    {0x025B, 0x025B, -203, 1},    //
    {0x0260, 0x0260, -205, 1},    //
    {0x0263, 0x0263, -207, 1},    //
    {0x0268, 0x0268, -209, 1},    //
    {0x0269, 0x0269, -211, 1},    //
    {0x026F, 0x026F, -211, 1},    //
    {0x0272, 0x0272, -213, 1},    //
    {0x0275, 0x0275, -214, 1},    //
    {0x0280, 0x0280, -218, 1},    //
    {0x0283, 0x0283, -218, 1},    //
    {0x0288, 0x0288, -218, 1},    //
    {0x0289, 0x0289, -69, 1},     //
    {0x028A, 0x028B, -217, 1},    //
    {0x028C, 0x028C, -71, 1},     //
    {0x0292, 0x0292, -219, 1},    //
    {0x03AC, 0x03AC, -38, 1},     // Greek
    {0x03AD, 0x03AF, -37, 1},     //
    {0x03B1, 0x03C1, -32, 1},     //
    {0x03C2, 0x03C2, -31, 1},     // final sigma
    {0x03C3, 0x03CB, -32, 1},     //
    {0x03CC, 0x03CC, -64, 1},     //
    {0x03CD, 0x03CE, -63, 1},     //
    {0x03D9, 0x03EF, -1, 2},      //
    {0x03F2, 0x03F2, 7, 1},       //
    {0x03F8, 0x03F8, -1, 1},      //
    {0x03FB, 0x03FB, -1, 1},      //
    {0x0430, 0x044F, -32, 1},     // Cyrillic
    {0x0450, 0x045F, -80, 1},     //
    {0x0461, 0x0481, -1, 2},      //
    {0x048B, 0x04BF, -1, 2},      //
    {0x04C2, 0x04CE, -1, 2},      //
    {0x04CF, 0x04CF, -15, 1},     //
    {0x04D1, 0x052F, -1, 2},      //
    {0x0561, 0x0586, -48, 1},     // Armenian
    {0x1E01, 0x1E95, -1, 2},      // Latin Extended Additional
    {0x1EA1, 0x1EFF, -1, 2},      //
    {0x1F00, 0x1F07, 8, 1},       // Greek Extended
    {0x1F10, 0x1F15, 8, 1},       //
    {0x1F20, 0x1F27, 8, 1},       //
    {0x1F30, 0x1F37, 8, 1},       //
    {0x1F40, 0x1F45, 8, 1},       //
    {0x1F51, 0x1F57, 8, 2},       //
    {0x1F60, 0x1F67, 8, 1},       //
    {0x1F70, 0x1F71, 74, 1},      //
    {0x1F72, 0x1F75, 86, 1},      //
    {0x1F76, 0x1F77, 100, 1},     //
    {0x1F78, 0x1F79, 128, 1},     //
    {0x1F7A, 0x1F7B, 112, 1},     //
    {0x1F7C, 0x1F7D, 126, 1},     //
    {0x1FB0, 0x1FB1, 8, 1},       //
    {0x1FD0, 0x1FD1, 8, 1},       //
    {0x1FE0, 0x1FE1, 8, 1},       //
    {0x1FE5, 0x1FE5, 7, 1},       //
    {0x214E, 0x214E, -28, 1},     // turned f
    {0x2170, 0x217F, -16, 1},     // small Roman numerals
    {0x2184, 0x2184, -1, 1},      //
    {0x24D0, 0x24E9, -26, 1},     // circled letters
    {0x2C30, 0x2C5E, -48, 1},     // Glagolitic
    {0x2C61, 0x2C61, -1, 1},      // Latin Extended-C
    {0x2C65, 0x2C65, -10795, 1},  //
    {0x2C66, 0x2C66, -10792, 1},  //
    {0x2C68, 0x2C6C, -1, 2},      //
    {0x2C73, 0x2C73, -1, 1},      //
    {0x2C76, 0x2C76, -1, 1},      //
    {0x2C81, 0x2CE3, -1, 2},      // Coptic
    {0x2D00, 0x2D25, -7264, 1},   // Georgian Nuskhuri
    {0xA641, 0xA66D, -1, 2},      // Cyrillic Extended-B
    {0xA681, 0xA69B, -1, 2},      //
    {0xA723, 0xA72F, -1, 2},      // Latin Extended-D
    {0xA733, 0xA76F, -1, 2},      //
    {0xA77A, 0xA77C, -1, 2},      //
    {0xA77F, 0xA787, -1, 2},      //
    {0xA78C, 0xA78C, -1, 1},      //
    {0xA791, 0xA793, -1, 2},      //
    {0xA797, 0xA7A9, -1, 2},      //
    {0xFF41, 0xFF5A, -32, 1},     // fullwidth a-z
};

// The next character of `text` from `at`, moving `at` past it; nothing at
// the end or at a byte that starts no well-formed UTF-8 sequence (overlong
// forms and surrogates included), after which `at` has moved by one byte.
std::optional<uint32_t> next_char(std::string_view text, size_t& at) {
    if(at >= text.size()) return std::nullopt;
    auto byte = [&](size_t index) { return static_cast<uint8_t>(text[index]); };
    uint8_t lead = byte(at);
    if(lead < 0x80) {
        at++;
        return lead;
    }
    // Continuation bytes after the lead, the lead's bits, the least value.
    struct Form {
        size_t more;
        uint32_t bits;
        uint32_t least;
    };
    std::optional<Form> form;
    if((lead & 0xE0) == 0xC0) form = Form{1, lead & 0x1Fu, 0x80};
    if((lead & 0xF0) == 0xE0) form = Form{2, lead & 0x0Fu, 0x800};
    if((lead & 0xF8) == 0xF0) form = Form{3, lead & 0x07u, 0x10000};
    uint32_t code = form ? form->bits : 0;
    bool valid = form && text.size() - at > form->more;
    for(size_t index = 1; valid && index <= form->more; index++) {
        valid = (byte(at + index) & 0xC0) == 0x80;
        code = (code << 6) | (byte(at + index) & 0x3F);
    }
    valid = valid && code >= form->least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if(!valid) {
        at++;
        return std::nullopt;
    }
    at += 1 + form->more;
    return code;
}

}  // namespace

extern "C" DWORD ff_wtoupper(DWORD uni) {
    for(const CaseRange& range : kUpperCase) {
        if(uni < range.first) break;
        if(uni <= range.last && (uni - range.first) % range.step == 0) {
            return static_cast<DWORD>(static_cast<int32_t>(uni) + range.delta);
        }
    }
    return uni;
}

namespace hostfs {

std::string_view fat_name(std::string_view name) {
    size_t end = name.find_last_not_of(". ");
    return end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1);
}

bool valid_utf8(std::string_view name) {
    size_t at = 0;
    while(at < name.size()) {
        if(!next_char(name, at)) return false;
    }
    return true;
}

bool same_name(std::string_view a, std::string_view b) {
    size_t at_a = 0;
    size_t at_b = 0;
    while(at_a < a.size() && at_b < b.size()) {
        size_t from_a = at_a;
        size_t from_b = at_b;
        std::optional<uint32_t> char_a = next_char(a, at_a);
        std::optional<uint32_t> char_b = next_char(b, at_b);
        // Bytes that are no UTF-8 match only themselves.
        if(!char_a || !char_b) {
            if(char_a || char_b || a[from_a] != b[from_b]) return false;
            continue;
        }
        if(ff_wtoupper(*char_a) != ff_wtoupper(*char_b)) return false;
    }
    return at_a == a.size() && at_b == b.size();
}

}  // namespace hostfs
