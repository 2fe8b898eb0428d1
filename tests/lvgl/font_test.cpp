// The nine system fonts: line heights and repertoires.

#include "lvgl_env.h"
#include "lvgl_fonts.h"

namespace lvtest {
namespace {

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
         join(digits_colon, span('h', 'm'))},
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
            bool blank = letter == ' ';
            EXPECT_EQ(g.box_w == 0, blank) << c.name << " U+" << std::hex << letter;
            if(!blank) {
                EXPECT_NE(lv_font_get_glyph_bitmap(&g), nullptr);
            }
        }
        lv_font_glyph_dsc_t g;
        EXPECT_FALSE(lv_font_get_glyph_dsc(c.font, &g, 0x4E00, 0))
            << c.name;  // beyond the repertoire
    }
}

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
