// The back display's pure conversions: the 4-bit packing and the two
// contrast curves against their documented tables.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "services/back_display/back_display_frame.h"
#include "ssd1320.h"

namespace {

// The gray input has one byte per pixel; the packed frame holds two pixels in each byte.
constexpr size_t kPixels = SSD1320_WIDTH * SSD1320_HEIGHT;

// Only each pixel's upper nibble survives. For example, even 0x1F and odd 0x2E give 0x1 low and
// 0x2 high, so 0x21.
TEST(BackDisplayPacking, EachByteHoldsTheUpperNibblesWithTheEvenPixelLow) {
    struct Case {
        uint8_t even, odd, packed;
    };
    const Case cases[] = {
        {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0xF0, 0x00, 0x0F}, {0x00, 0xF0, 0xF0},
        {0x1F, 0x2E, 0x21}, {0x0F, 0x0F, 0x00}, {0x80, 0x7F, 0x78}, {0xAB, 0xCD, 0xCA},
    };
    for(const Case& c : cases) {
        std::vector<uint8_t> gray(kPixels);
        for(size_t i = 0; i < kPixels; i += 2) {
            gray[i] = c.even;
            gray[i + 1] = c.odd;
        }
        // The output is prefilled with 0x55, so any byte the packer leaves unwritten fails the
        // check.
        std::vector<uint8_t> panel(SSD1320_FRAME_SIZE, 0x55);
        back_display_pack_frame(gray.data(), panel.data());
        for(uint8_t byte : panel)
            ASSERT_EQ(byte, c.packed) << int(c.even) << " " << int(c.odd);
    }
}

TEST(BackDisplayPacking, EveryPixelLandsInItsOwnByteAndNibble) {
    std::vector<uint8_t> gray(kPixels);
    for(size_t i = 0; i < kPixels; i++)
        gray[i] = static_cast<uint8_t>((i * 37 + i / 160) << 4);
    std::vector<uint8_t> panel(SSD1320_FRAME_SIZE);
    back_display_pack_frame(gray.data(), panel.data());
    for(size_t i = 0; i < kPixels; i++) {
        // The even pixel is in the low nibble of byte i / 2, and the odd pixel is in the high
        // nibble.
        uint8_t nibble = (i % 2 == 0) ? (panel[i / 2] & 0x0F) : (panel[i / 2] >> 4);
        ASSERT_EQ(nibble, gray[i] >> 4) << "pixel " << i;
    }
}

TEST(BackDisplayContrast, FixedBrightnessFollowsTheLinearCurveAndStopsAt100) {
    struct Case {
        uint8_t brightness, contrast;
    };
    // Brightness above 100 is treated as 100, so 101 through 254 all give 100's contrast, 118.
    const Case cases[] = {{0, 1},     {1, 2},     {10, 12},   {50, 59},  {99, 116},
                          {100, 118}, {101, 118}, {180, 118}, {254, 118}};
    for(const Case& c : cases)
        EXPECT_EQ(back_display_contrast_fixed(c.brightness), c.contrast) << int(c.brightness);
}

TEST(BackDisplayContrast, LightLevelsFollowTheExponentialTable) {
    // The table is indexed by light levels 0 to 10; any higher level gives its last entry.
    const std::array<uint8_t, 11> table = {7, 9, 12, 16, 21, 29, 38, 51, 67, 89, 118};
    for(uint8_t level = 0; level < table.size(); level++)
        EXPECT_EQ(back_display_contrast_auto(level), table[level]) << int(level);
    EXPECT_EQ(back_display_contrast_auto(11), 118);
    EXPECT_EQ(back_display_contrast_auto(255), 118);
}

}  // namespace
