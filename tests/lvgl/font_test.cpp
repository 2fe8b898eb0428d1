// Fonts: the text format's character maps and bitmaps, the fallback chain
// and the placeholder of missing letters, and the nine system fonts' line
// heights and repertoires.

#include <array>

#include "lvgl_env.h"
#include "lvgl_fonts.h"

namespace lvtest {
namespace {

// A draw buffer for glyph masks of up to 32 x 32 pixels.
struct MaskBuffer {
    // A stride of 0 lets LVGL work out the A8 stride for 32 pixels, and data holds the full 32 x
    // 32 bytes, so any glyph up to that size fits.
    MaskBuffer() {
        lv_draw_buf_init(&buf, 32, 32, LV_COLOR_FORMAT_A8, 0, data.data(),
                         static_cast<uint32_t>(data.size()));
    }
    std::array<uint8_t, 32 * 32> data{};
    lv_draw_buf_t buf{};
};

// One font of each character map type. Glyph n advances n pixels.
//   FORMAT0_TINY  U+0041..U+0044            ids 1..4
//   FORMAT0_FULL  U+0060, U+0062, U+0064    ids 5..7 (U+0061, U+0063 gaps)
//   SPARSE_TINY   U+0100, U+0110, U+0300    ids 8..10
//   SPARSE_FULL   U+1000, U+1020, U+1030    ids 11, 13, 12
constexpr auto kMapGlyphs = [] {
    // Entry 0 stays zeroed because glyph id 0 is never mapped. Advances are stored in sixteenths
    // of a pixel, so id * 16 reads back as id pixels. Every box is zero-sized, so none of these
    // glyphs has pixels.
    std::array<lv_font_fmt_txt_glyph_dsc_t, 14> g{};
    for(uint32_t id = 1; id < g.size(); id++)
        g[id].adv_w = id * 16;
    return g;
}();
// These are offsets of U+0060..U+0064 from glyph 5, so 0x62 gets 5 + 1 = 6 and 0x64 gets 5 + 2 =
// 7. An offset of 0 anywhere but the first code marks a gap, so 0x61 and 0x63 are missing.
const uint8_t kFullOfs[] = {0, 0, 1, 0, 2};
// Offsets from U+0100, in ascending order. The position in the list picks the glyph, so 0x110 at
// position 1 is glyph 8 + 1 = 9.
const uint16_t kSparseTinyList[] = {0x0, 0x10, 0x200};
const uint16_t kSparseFullList[] = {0x0, 0x20, 0x30};
// Paired with kSparseFullList: U+1020 at position 1 gets 11 + 2 = 13 and U+1030 gets 11 + 1 = 12,
// so ids need not follow code order. U+1010 is not listed, so it is missing.
const uint16_t kSparseFullOfs[] = {0, 2, 1};
// The fields are range start, range length, first id, code list, offset list, list length and
// type. The range lengths 0x201 and 0x31 just reach the last listed code, so U+0301 and U+1031
// fall outside.
const lv_font_fmt_txt_cmap_t kMaps[] = {
    {0x41, 4, 1, nullptr, nullptr, 0, LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY},
    {0x60, 5, 5, nullptr, kFullOfs, 5, LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL},
    {0x100, 0x201, 8, kSparseTinyList, nullptr, 3, LV_FONT_FMT_TXT_CMAP_SPARSE_TINY},
    {0x1000, 0x31, 11, kSparseFullList, kSparseFullOfs, 3, LV_FONT_FMT_TXT_CMAP_SPARSE_FULL},
};
const uint8_t kNoBitmaps[] = {0};
// Four maps at 1 bit a pixel, with no kerning and plain bitmaps. The 1 bit a pixel is why every
// glyph found reports the A1 format.
const lv_font_fmt_txt_dsc_t kMapsDsc = {kNoBitmaps, kMapGlyphs.data(), kMaps, nullptr, 0, 4, 1, 0,
                                        0};
// Routes lookups through LVGL's text-format readers with no fallback set. The font keeps only the
// dsc pointer, so dsc must outlive it.
lv_font_t fmt_txt_font(const lv_font_fmt_txt_dsc_t* dsc, int32_t line_height) {
    lv_font_t font{};
    font.get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt;
    font.get_glyph_bitmap = lv_font_get_bitmap_fmt_txt;
    font.line_height = line_height;
    font.base_line = 2;
    font.dsc = dsc;
    return font;
}

const lv_font_t kMapsFont = fmt_txt_font(&kMapsDsc, 10);

TEST(FontFmtTxt, EachCharacterMapTypeFindsItsCodesAndNothingElse) {
    struct Case {
        uint32_t letter;
        uint32_t id;  // 0: missing
    } const cases[] = {
        {0x40, 0},    {0x41, 1},   {0x44, 4},    {0x45, 0},   // tiny: before, first, last, past
        {0x5F, 0},    {0x60, 5},   {0x61, 0},    {0x62, 6},   // full: offset 0 only at the start
        {0x63, 0},    {0x64, 7},   {0x65, 0},                 //       gap, last, past
        {0xFF, 0},    {0x100, 8},  {0x101, 0},   {0x110, 9},  // sparse tiny: listed codes only
        {0x300, 10},  {0x301, 0},                             //              last, past
        {0x1000, 11}, {0x1010, 0}, {0x1020, 13}, {0x1030, 12}, {0x1031, 0},  // sparse full
        {'\t', 0},                                                           // a tab needs a space
    };
    // A code must be found exactly when its case gives a nonzero id. Its advance must then equal
    // that id, because glyph n was stored as n * 16.
    for(const Case& c : cases) {
        lv_font_glyph_dsc_t g;
        bool found = lv_font_get_glyph_dsc_fmt_txt(&kMapsFont, &g, c.letter, 0);
        ASSERT_EQ(found, c.id != 0) << "U+" << std::hex << c.letter;
        if(!found) continue;
        EXPECT_EQ(g.gid.index, c.id) << "U+" << std::hex << c.letter;
        EXPECT_EQ(g.adv_w, c.id) << "U+" << std::hex << c.letter;
        EXPECT_EQ(g.resolved_font, &kMapsFont);
        EXPECT_EQ(g.format, LV_FONT_GLYPH_FORMAT_A1);
        EXPECT_FALSE(g.is_placeholder);
    }
}

// A 5 x 3 glyph whose rows cross byte boundaries, then a 3 x 1 one, in 1, 2
// and 4 bits a pixel.
struct BitmapCase {
    uint8_t bpp;
    std::array<uint8_t, 4> bitmaps;
    lv_font_fmt_txt_glyph_dsc_t second;
    std::vector<std::vector<uint8_t>> rows;  // of the glyph asked for
    // Set to 1 or 2 to pick the glyph to unpack; it is asked for as 'a' + id - 1.
    uint32_t id;
};

TEST(FontFmtTxt, UnpacksPlainBitmapsIntoA8RowsOfTheA8Stride) {
    constexpr uint8_t o = 0x00;
    constexpr uint8_t X = 0xFF;
    // Glyph 1's rows are packed back to back with no per-row padding: the 15 bits in 0xAB 0xB2
    // give 10101, 01110, 11001 and one spare bit. A 2-bit level l becomes l * 85, so 0xD8 gives
    // 255, 85, 170. A 4-bit level becomes l * 17, so 0xF1 0x80 gives 255, 17, 136.
    const BitmapCase cases[] = {
        // #.#.# / .###. / ##..#  ->  10101011 10110010
        {1,
         {0xAB, 0xB2, 0xA0, 0},
         {2, 48, 3, 1, 0, 0},
         {{X, o, X, o, X}, {o, X, X, X, o}, {X, X, o, o, X}},
         1},
        // 101 after the first glyph's two bytes
        {1, {0xAB, 0xB2, 0xA0, 0}, {2, 48, 3, 1, 0, 0}, {{X, o, X}}, 2},
        // levels 3, 1, 2 and 15, 1, 8
        {2, {0xD8, 0, 0, 0}, {0, 48, 3, 1, 0, 0}, {{X, 85, 170}}, 2},
        {4, {0xF1, 0x80, 0, 0}, {0, 48, 3, 1, 0, 0}, {{X, 17, 136}}, 2},
    };
    for(const BitmapCase& c : cases) {
        const lv_font_fmt_txt_glyph_dsc_t glyphs[] = {{}, {0, 96, 5, 3, 0, 0}, c.second};
        const lv_font_fmt_txt_cmap_t map = {
            'a', 2, 1, nullptr, nullptr, 0, LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY};
        lv_font_fmt_txt_dsc_t dsc = {c.bitmaps.data(), glyphs, &map, nullptr, 0, 1, c.bpp, 0, 0};
        lv_font_t font = fmt_txt_font(&dsc, 4);
        lv_font_glyph_dsc_t g;
        ASSERT_TRUE(lv_font_get_glyph_dsc(&font, &g, 'a' + c.id - 1, 0));
        EXPECT_EQ(g.format, static_cast<lv_font_glyph_format_t>(c.bpp));
        MaskBuffer mask;
        // The 0x5A fill marks bytes the unpacker leaves alone. Only the first w bytes of each row
        // are compared, so padding up to the stride is not checked.
        mask.data.fill(0x5A);
        ASSERT_EQ(lv_font_get_glyph_bitmap(&g, &mask.buf), &mask.buf) << int(c.bpp);
        const uint32_t w = static_cast<uint32_t>(c.rows[0].size());
        EXPECT_EQ(mask.buf.header.cf, LV_COLOR_FORMAT_A8);
        EXPECT_EQ(mask.buf.header.w, w);
        EXPECT_EQ(mask.buf.header.h, c.rows.size());
        // Rows are read at the A8 stride of the glyph's own width, not of the buffer's 32 pixels,
        // so the header has to carry that stride.
        ASSERT_EQ(mask.buf.header.stride, lv_draw_buf_width_to_stride(w, LV_COLOR_FORMAT_A8));
        for(size_t y = 0; y < c.rows.size(); y++) {
            const uint8_t* row = mask.data.data() + y * mask.buf.header.stride;
            EXPECT_EQ(std::vector<uint8_t>(row, row + w), c.rows[y]) << int(c.bpp) << " row " << y;
        }
    }
}

TEST(FontFmtTxt, GivesNoBitmapForABlankGlyphOrABufferTooSmall) {
    lv_font_glyph_dsc_t g;
    ASSERT_TRUE(lv_font_get_glyph_dsc(&kMapsFont, &g, 0x41, 0));  // no pixels
    MaskBuffer mask;
    EXPECT_EQ(lv_font_get_glyph_bitmap(&g, &mask.buf), nullptr);
    // This needs a glyph too big for 2 x 2 that still fits 32 x 32. The last call shows the big
    // buffer takes it, so the null result before comes from the size.
    ASSERT_TRUE(lv_font_get_glyph_dsc(&lv_font_ark_regular_20, &g, 'W', 0));
    uint8_t small[4];
    lv_draw_buf_t tiny;
    lv_draw_buf_init(&tiny, 2, 2, LV_COLOR_FORMAT_A8, 0, small, sizeof(small));
    EXPECT_EQ(lv_font_get_glyph_bitmap(&g, &tiny), nullptr);
    EXPECT_EQ(lv_font_get_glyph_bitmap(&g, &mask.buf), &mask.buf);
}

TEST(FontChain, FallbacksAnswerWhatTheFontLacksAndAPlaceholderStandsInForTheRest) {
    lv_font_t first = kMapsFont;
    first.fallback = &lv_font_tiny_6;
    lv_font_glyph_dsc_t g;
    ASSERT_TRUE(lv_font_get_glyph_dsc(&first, &g, 0x42, 0));
    EXPECT_EQ(g.resolved_font, &first);
    // 'x' lies in none of kMapsFont's maps, so the fallback answers and is named as the resolved
    // font.
    ASSERT_TRUE(lv_font_get_glyph_dsc(&first, &g, 'x', 0));
    EXPECT_EQ(g.resolved_font, &lv_font_tiny_6);
    EXPECT_EQ(lv_font_get_glyph_width(&first, 'x', 0),
              lv_font_get_glyph_width(&lv_font_tiny_6, 'x', 0));

    // U+4E00 is in neither font. The call returns false but still fills g as a placeholder that
    // has no font and no pixels.
    EXPECT_FALSE(lv_font_get_glyph_dsc(&first, &g, 0x4E00, 0));
    EXPECT_TRUE(g.is_placeholder);
    EXPECT_EQ(g.resolved_font, nullptr);
    EXPECT_EQ(g.format, LV_FONT_GLYPH_FORMAT_NONE);
    EXPECT_EQ(g.box_w, 5);  // half the first font's line height
    EXPECT_EQ(g.box_h, 10);
    EXPECT_EQ(g.adv_w, 7);
    MaskBuffer mask;
    EXPECT_EQ(lv_font_get_glyph_bitmap(&g, &mask.buf), nullptr);
}

class FontDrawing : public LvglTest {};

// The placeholder box, 5 x 10, is drawn as a one-pixel outline at the label's top left. The 7 x 11
// sample reaches two columns and one row past it, to show nothing else is lit.
TEST_F(FontDrawing, AMissingLetterIsDrawnAsAnOutlineOfThePlaceholderBox) {
    Display d(12, 12, LV_COLOR_FORMAT_L8);
    lv_obj_t* scr = lv_display_get_screen_active(d.disp);
    lv_obj_set_style_bg_color(scr, lv_color_black(), 0);
    lv_obj_set_style_bg_opa(scr, LV_OPA_COVER, 0);
    lv_obj_t* label = lv_label_create(scr);
    lv_obj_set_style_text_font(label, &kMapsFont, 0);
    lv_obj_set_style_text_color(label, lv_color_white(), 0);
    lv_label_set_text(label, "\xE4\xB8\x80");  // U+4E00
    lv_refr_now(d.disp);
    std::string drawn;
    // Pixel (x, y) of the L8 buffer is byte y * 12 + x: one byte a pixel on the 12-pixel-wide
    // display.
    for(int32_t y = 0; y < 11; y++) {
        for(int32_t x = 0; x < 7; x++)
            drawn += d.buf[static_cast<size_t>(y * 12 + x)] ? '#' : '.';
        drawn += '\n';
    }
    EXPECT_EQ(drawn,
              "#####..\n"
              "#...#..\n"
              "#...#..\n"
              "#...#..\n"
              "#...#..\n"
              "#...#..\n"
              "#...#..\n"
              "#...#..\n"
              "#...#..\n"
              "#####..\n"
              ".......\n");
}

// Both ends are included, so span('0', ':') gives the eleven codes '0' to '9' and ':'. A first
// code above the last gives an empty list.
std::vector<uint32_t> span(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for(uint32_t c = first; c <= last; c++)
        v.push_back(c);
    return v;
}

std::vector<uint32_t> join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct FontCase {
    const char* name;
    const lv_font_t* font;
    int32_t line_height;
    std::vector<uint32_t> repertoire;
};

// Every letter must be found with a positive advance. Only the space may have an empty box, and it
// alone must yield no bitmap.
TEST(SystemFonts, HaveTheirLineHeightsAndEveryCharacterOfTheirRepertoires) {
    const auto ascii = span(0x20, 0x7E);
    const auto digits_colon = span('0', ':');
    const auto triangles = span(0x25B6, 0x25C3);
    const FontCase cases[] = {
        {"tiny_6", &lv_font_tiny_6, 5, ascii},
        {"tiny5_8", &lv_font_tiny5_8, 7, join(ascii, {0x221E, 0x25B8, 0x25B9, 0x25C2, 0x25C3})},
        {"cubic_12", &lv_font_cubic_12, 13, join(ascii, {0x221E})},
        {"ark_regular_10", &lv_font_ark_regular_10, 10, join(ascii, triangles)},
        {"ark_regular_20", &lv_font_ark_regular_20, 20, join(ascii, triangles)},
        {"ark_numerals_regular_10", &lv_font_ark_numerals_regular_10, 7,
         join(join({' '}, digits_colon), span('h', 'm'))},
        {"ark_numerals_condensed_10", &lv_font_ark_numerals_condensed_10, 7, digits_colon},
        {"ark_numerals_small_10", &lv_font_ark_numerals_small_10, 5, digits_colon},
        {"somybmp_7", &lv_font_somybmp_7, 5, span('/', '9')},
    };
    for(const FontCase& c : cases) {
        EXPECT_EQ(lv_font_get_line_height(c.font), c.line_height) << c.name;
        for(uint32_t letter : c.repertoire) {
            lv_font_glyph_dsc_t g;
            ASSERT_TRUE(lv_font_get_glyph_dsc(c.font, &g, letter, 0))
                << c.name << " U+" << std::hex << letter;
            EXPECT_GT(g.adv_w, 0) << c.name << " U+" << std::hex << letter;
            // Space is the one blank glyph in each repertoire. Comparing the two booleans checks
            // both directions.
            bool blank = letter == ' ';
            EXPECT_EQ(g.box_w == 0, blank) << c.name << " U+" << std::hex << letter;
            MaskBuffer mask;
            EXPECT_EQ(lv_font_get_glyph_bitmap(&g, &mask.buf) != nullptr, !blank)
                << c.name << " U+" << std::hex << letter;
        }
        lv_font_glyph_dsc_t g;
        EXPECT_FALSE(lv_font_get_glyph_dsc(c.font, &g, 0x4E00, 0))
            << c.name;  // beyond the repertoire
    }
}

// Each rejected letter sits just outside a range the other test accepts: 'g' before 'h', 'n' after
// 'm', ':' after '9', and 'h' past the condensed font's ':'.
TEST(SystemFonts, NumeralFontsHoldOnlyTheirCharacters) {
    lv_font_glyph_dsc_t g;
    EXPECT_FALSE(lv_font_get_glyph_dsc(&lv_font_ark_numerals_regular_10, &g, 'g', 0));
    EXPECT_FALSE(lv_font_get_glyph_dsc(&lv_font_ark_numerals_regular_10, &g, 'n', 0));
    EXPECT_FALSE(lv_font_get_glyph_dsc(&lv_font_ark_numerals_condensed_10, &g, 'h', 0));
    EXPECT_FALSE(lv_font_get_glyph_dsc(&lv_font_somybmp_7, &g, ':', 0));
    // The condensed digits are narrower than the regular ones.
    EXPECT_LT(lv_font_get_glyph_width(&lv_font_ark_numerals_condensed_10, '0', 0),
              lv_font_get_glyph_width(&lv_font_ark_numerals_regular_10, '0', 0));
}

}  // namespace
}  // namespace lvtest
