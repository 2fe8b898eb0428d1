/*
 * Implements the text font format's callbacks. A code point goes through the font's character maps
 * in order to a glyph id, and the id indexes the glyph table for size, offsets and advance.
 * lv_font_get_glyph_dsc_fmt_txt stores the id in dsc->gid.index and the font in resolved_font.
 * lv_font_get_bitmap_fmt_txt reads both back, so its descriptor must come from the first call. It
 * then unpacks the glyph's packed pixel stream into an A8 draw buffer, using a bit reader and
 * lookup tables to turn 1, 2 and 4 bpp samples into 8-bit opacities.
 */
#include "lv_font_fmt_txt.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lv_draw.h"

namespace {

const lv_font_fmt_txt_dsc_t& format_of(const lv_font_t* font) {
    // The font's dsc must point at an lv_font_fmt_txt_dsc_t; nothing here checks it.
    return *static_cast<const lv_font_fmt_txt_dsc_t*>(font->dsc);
}

// Index of `rcp` in a sparse map's sorted list, or -1.
int32_t sparse_index(const lv_font_fmt_txt_cmap_t& cmap, uint32_t rcp) {
    const uint16_t* end = cmap.unicode_list + cmap.list_length;
    // Binary search, so unicode_list must be sorted ascending over its list_length entries.
    const uint16_t* it = std::lower_bound(cmap.unicode_list, end, rcp);
    return it != end && *it == rcp ? static_cast<int32_t>(it - cmap.unicode_list) : -1;
}

// The glyph id of `letter` in one character map; 0: not in this map.
uint32_t glyph_id_in(const lv_font_fmt_txt_cmap_t& cmap, uint32_t letter) {
    // Codes below the range start would wrap in the subtraction, so they are rejected first.
    if(letter < cmap.range_start) return 0;
    // Example: range_start 0x20 and letter 'A' (0x41) give rcp 0x21.
    uint32_t rcp = letter - cmap.range_start;
    if(rcp >= cmap.range_length) return 0;
    switch(cmap.type) {
    case LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY:
        return cmap.glyph_id_start + rcp;
    case LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL: {
        uint8_t ofs = static_cast<const uint8_t*>(cmap.glyph_id_ofs_list)[rcp];
        // An offset of 0 marks a gap except at rcp 0, where it is the map's first glyph itself.
        return ofs == 0 && rcp != 0 ? 0 : cmap.glyph_id_start + ofs;
    }
    case LV_FONT_FMT_TXT_CMAP_SPARSE_TINY: {
        int32_t i = sparse_index(cmap, rcp);
        return i < 0 ? 0 : cmap.glyph_id_start + static_cast<uint32_t>(i);
    }
    case LV_FONT_FMT_TXT_CMAP_SPARSE_FULL: {
        int32_t i = sparse_index(cmap, rcp);
        return i < 0
                   ? 0
                   : cmap.glyph_id_start + static_cast<const uint16_t*>(cmap.glyph_id_ofs_list)[i];
    }
    }
    // Reached only for a type value outside the enum.
    return 0;
}

uint32_t glyph_id(const lv_font_fmt_txt_dsc_t& fmt, uint32_t letter) {
    for(uint32_t i = 0; i < fmt.cmap_num; i++) {
        // Maps are tried in order and the first nonzero id wins, so an earlier map shadows a later
        // one covering the same code.
        if(uint32_t id = glyph_id_in(fmt.cmaps[i], letter)) return id;
    }
    return 0;
}

// Reads a bit stream most significant bit first, never past the last byte
// it needs.
class BitReader {
public:
    explicit BitReader(const uint8_t* data) : next_(data) {}
    uint32_t take(int bits) {  // 1..8 bits
        while(held_ < bits) {
            // A byte is pulled only when the held bits fall short, so a glyph's stream is never
            // read past its last byte; stale high bits in the accumulator are masked off on
            // return.
            acc_ = (acc_ << 8) | *next_++;
            held_ += 8;
        }
        held_ -= bits;
        // Example: the byte 0xB4 read as 2-bit values gives 2, 3, 1, 0.
        return (acc_ >> held_) & ((1U << bits) - 1);
    }

private:
    const uint8_t* next_;
    uint32_t acc_ = 0;
    int held_ = 0;
};

// Eight 1-bit pixels (MSB first) as eight A8 bytes.
constexpr auto kExpand1 = [] {
    // Built at compile time: entry v holds 0xFF for each set bit of v, leftmost bit first.
    std::array<std::array<uint8_t, 8>, 256> table{};
    for(size_t v = 0; v < 256; v++) {
        for(size_t b = 0; b < 8; b++)
            table[v][b] = (v & (0x80U >> b)) ? 0xFF : 0x00;
    }
    return table;
}();

// Each step is 255 divided by the largest sample: 255 / 3 = 85 for 2 bpp, 255 / 15 = 17 for 4 bpp.
constexpr std::array<uint8_t, 4> kOpa2 = {0, 85, 170, 255};
constexpr std::array<uint8_t, 16> kOpa4 = {0,   17,  34,  51,  68,  85,  102, 119,
                                           136, 153, 170, 187, 204, 221, 238, 255};

void unpack(const uint8_t* in, uint32_t bpp, int32_t w, int32_t h, uint8_t* out, uint32_t stride) {
    BitReader bits(in);
    // Rows are read back to back from one unpadded stream, while out advances by the destination
    // stride.
    for(int32_t y = 0; y < h; y++, out += stride) {
        if(bpp == 1) {
            for(int32_t x = 0; x < w; x += 8) {
                int n = static_cast<int>(std::min<int32_t>(8, w - x));
                // A short last chunk is shifted to the top bits so the table still reads it
                // leftmost first. Example: w = 10 gives a chunk of 8, then one of 2; bits 0b11
                // become 0xC0 and two 0xFF bytes are copied.
                uint32_t v = bits.take(n) << (8 - n);
                std::memcpy(out + x, kExpand1[v].data(), static_cast<size_t>(n));
            }
            continue;
        }
        for(int32_t x = 0; x < w; x++) {
            uint32_t v = bits.take(static_cast<int>(bpp));
            // 8 bpp samples are stored as they are.
            out[x] = bpp == 2 ? kOpa2[v] : bpp == 4 ? kOpa4[v] : static_cast<uint8_t>(v);
        }
    }
}

}  // namespace

bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t* font,
                                   lv_font_glyph_dsc_t* dsc,
                                   uint32_t letter,
                                   uint32_t letter_next) {
    (void)letter_next;
    // A tab is looked up as a space and given twice its advance.
    bool is_tab = letter == '\t';
    const lv_font_fmt_txt_dsc_t& fmt = format_of(font);
    uint32_t id = glyph_id(fmt, is_tab ? ' ' : letter);
    // Id 0 is reserved, so the letter is in no map and the caller goes on to the fallback.
    if(id == 0) return false;
    const lv_font_fmt_txt_glyph_dsc_t& g = fmt.glyph_dsc[id];
    uint32_t adv = g.adv_w * (is_tab ? 2U : 1U);
    *dsc = {};
    dsc->resolved_font = font;
    // Example: adv_w 120 (7.5 px) gives (120 + 8) >> 4 = 8.
    dsc->adv_w = static_cast<uint16_t>((adv + 8) >> 4);  // 1/16 pixels, rounded
    dsc->box_w = g.box_w;
    dsc->box_h = g.box_h;
    dsc->ofs_x = g.ofs_x;
    dsc->ofs_y = g.ofs_y;
    // The A formats' enum values equal their bpp, so the cast turns 4 into A4.
    dsc->format = static_cast<lv_font_glyph_format_t>(fmt.bpp);
    dsc->gid.index = id;
    return true;
}

const void* lv_font_get_bitmap_fmt_txt(lv_font_glyph_dsc_t* dsc, lv_draw_buf_t* draw_buf) {
    // A placeholder descriptor, cleared to zeros, also has id 0.
    if(dsc->resolved_font == nullptr || dsc->gid.index == 0 || draw_buf == nullptr) return nullptr;
    const lv_font_fmt_txt_dsc_t& fmt = format_of(dsc->resolved_font);
    const lv_font_fmt_txt_glyph_dsc_t& g = fmt.glyph_dsc[dsc->gid.index];
    // Glyphs with an empty box, such as a space, have no pixels to unpack.
    if(g.box_w == 0 || g.box_h == 0 || fmt.bitmap_format != LV_FONT_FMT_TXT_PLAIN) return nullptr;
    uint32_t bpp = fmt.bpp;
    if(bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return nullptr;
    uint32_t stride = lv_draw_buf_width_to_stride(g.box_w, LV_COLOR_FORMAT_A8);
    // The size is checked before the header is written, so a buffer that is too small is left
    // untouched.
    if(draw_buf->data == nullptr || draw_buf->data_size < stride * g.box_h) return nullptr;
    draw_buf->header.magic = LV_IMAGE_HEADER_MAGIC;
    draw_buf->header.cf = LV_COLOR_FORMAT_A8;
    draw_buf->header.w = g.box_w;
    draw_buf->header.h = g.box_h;
    draw_buf->header.stride = stride;
    // bitmap_index is the byte offset of this glyph's stream within glyph_bitmap.
    unpack(fmt.glyph_bitmap + g.bitmap_index, bpp, g.box_w, g.box_h, draw_buf->data, stride);
    return draw_buf;
}
