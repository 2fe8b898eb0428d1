// The front display's pure conversions against their documented tables:
// brightness, gamma, slot order, word and register encodings.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "services/front_display/front_display_frame.h"

namespace {

// Light levels 0 to 12 index the table, with the first two and last three entries equal; a level
// past its end, such as 255, gives the top value 100.
TEST(FrontDisplayBrightness, AutomaticFollowsTheLightLevel) {
    const std::array<uint8_t, 13> expected = {25, 25, 28, 31,  37,  43, 52,
                                              61, 73, 85, 100, 100, 100};
    for(uint8_t level = 0; level < expected.size(); level++)
        EXPECT_EQ(front_display_brightness(level, FRONT_DISPLAY_BRIGHTNESS_AUTO), expected[level])
            << int(level);
    EXPECT_EQ(front_display_brightness(255, FRONT_DISPLAY_BRIGHTNESS_AUTO), 100);
}

// A setting other than automatic is the brightness itself, capped at 100 (101 and 254 both give
// 100); in these cases the light level does not change the result.
TEST(FrontDisplayBrightness, AFixedSettingIgnoresTheLightAndCapsAt100) {
    struct Case {
        uint8_t setting, level, brightness;
    };
    const Case cases[] = {{0, 10, 0},    {50, 0, 50},   {50, 12, 50},
                          {100, 3, 100}, {101, 0, 100}, {254, 7, 100}};
    for(const Case& c : cases)
        EXPECT_EQ(front_display_brightness(c.level, c.setting), c.brightness) << int(c.setting);
}

TEST(FrontDisplayGamma, KnownValuesAtSeveralBrightnesses) {
    struct Case {
        uint8_t brightness, value;
        uint16_t word;
    };
    // At 100 a full value gives the full word 65535. The cases fit a scale that truncates: 50
    // gives 65535 * 50 / 100 = 32767.5, stored as 32767, and 25 gives 16383. Brightness 200 acts
    // as 100, and value 1 comes out as word 0.
    const Case cases[] = {
        {100, 0, 0},      {100, 128, 9146}, {100, 255, 65535}, {50, 255, 32767},
        {25, 255, 16383}, {0, 255, 0},      {200, 255, 65535}, {100, 1, 0},
    };
    std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> lut{};
    for(const Case& c : cases) {
        front_display_gamma_build(c.brightness, lut.data());
        EXPECT_EQ(lut[c.value], c.word) << int(c.brightness) << " " << int(c.value);
    }
}

// Only non-decreasing: equal neighbours are allowed, as values 0 and 1 both give 0.
TEST(FrontDisplayGamma, RisesWithTheValue) {
    std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> lut{};
    front_display_gamma_build(100, lut.data());
    for(int v = 1; v < FRONT_DISPLAY_GAMMA_SIZE; v++)
        ASSERT_GE(lut[v], lut[v - 1]) << v;
}

// Each slot holds the pixel index y * 72 + x whose colours travel at that position of the stream.
// Slot 0 is (48, 15), and slots 1 and 2 step 24 columns left each; slot 48 moves on to x 49.
TEST(FrontDisplaySlots, TableOfSlotsAndTheirPixels) {
    struct Case {
        int slot, x, y;
    };
    const Case cases[] = {
        {0, 48, 15}, {1, 24, 15}, {2, 0, 15},   {3, 48, 14},    {21, 48, 8},   {24, 48, 0},
        {26, 0, 0},  {47, 0, 7},  {48, 49, 15}, {1104, 71, 15}, {1151, 23, 7},
    };
    std::vector<uint16_t> lut(FRONT_DISPLAY_SLOT_COUNT);
    front_display_index_build(lut.data());
    for(const Case& c : cases)
        EXPECT_EQ(lut[c.slot], c.y * 72 + c.x) << c.slot;
}

// The slot table must be a permutation: seen.at throws on an index past the slot count, and every
// count being one rules out both duplicates and gaps.
TEST(FrontDisplaySlots, EveryPixelHasExactlyOneSlot) {
    std::vector<uint16_t> lut(FRONT_DISPLAY_SLOT_COUNT);
    front_display_index_build(lut.data());
    std::vector<int> seen(FRONT_DISPLAY_SLOT_COUNT);
    for(uint16_t index : lut)
        seen.at(index)++;
    for(int count : seen)
        ASSERT_EQ(count, 1);
}

// Each data bit becomes a pair of stream bits, most significant first: 0x8001 puts its top bit
// near the front of byte 0 and its low bit at the end of byte 3. The command count sets the other
// bit of that many pairs, counted from the end: 1 gives 0x02 in the last byte, 4 fills it with
// 0xAA, and 16 with 0xFFFF sets every bit.
TEST(FrontDisplayWords, DataAndLatchBits) {
    struct Case {
        uint16_t word;
        uint8_t command;
        std::array<uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {0x0000, 0, {0x00, 0x00, 0x00, 0x00}},  {0xFFFF, 0, {0x55, 0x55, 0x55, 0x55}},
        {0x8001, 0, {0x40, 0x00, 0x00, 0x01}},  {0x1234, 0, {0x01, 0x04, 0x05, 0x10}},
        {0x0000, 1, {0x00, 0x00, 0x00, 0x02}},  {0x0000, 3, {0x00, 0x00, 0x00, 0x2A}},
        {0x0000, 4, {0x00, 0x00, 0x00, 0xAA}},  {0x0000, 5, {0x00, 0x00, 0x02, 0xAA}},
        {0x0000, 14, {0x0A, 0xAA, 0xAA, 0xAA}}, {0xFFFF, 16, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for(const Case& c : cases) {
        std::array<uint8_t, 4> out{};
        front_display_encode_word(c.word, c.command, out.data());
        EXPECT_EQ(out, c.bytes) << std::hex << c.word << " " << int(c.command);
    }
}

// Black gives zero words at any brightness, so only latch bits remain: the stream is 36-byte
// groups of nine words, and only each group's last word is latched with count 1, putting 0x02 in
// the final byte. The 0xEE fill would show any byte left unwritten.
TEST(FrontDisplayFrame, BlackPixelsAreZeroWordsAtAnyBrightnessAndEachGroupLatchesOnce) {
    std::vector<uint8_t> frame(FRONT_DISPLAY_FRAME_SIZE, 0);
    std::vector<uint16_t> index(FRONT_DISPLAY_SLOT_COUNT);
    front_display_index_build(index.data());
    std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> gamma{};
    for(uint8_t brightness : {0, 25, 100}) {
        front_display_gamma_build(brightness, gamma.data());
        std::vector<uint8_t> stream(FRONT_DISPLAY_STREAM_SIZE, 0xEE);
        front_display_encode_frame(frame.data(), gamma.data(), index.data(), stream.data());
        for(size_t i = 0; i < stream.size(); i++)
            ASSERT_EQ(stream[i], i % 36 == 35 ? 0x02 : 0x00) << i;
    }
}

TEST(FrontDisplayFrame, AWhitePixelAtTheOriginTravelsInSlot26) {
    std::vector<uint8_t> frame(FRONT_DISPLAY_FRAME_SIZE, 0);
    frame[0] = 255;  // blue of (0, 0)
    frame[2] = 128;  // red
    std::vector<uint16_t> index(FRONT_DISPLAY_SLOT_COUNT);
    front_display_index_build(index.data());
    std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> gamma{};
    front_display_gamma_build(100, gamma.data());
    std::vector<uint8_t> stream(FRONT_DISPLAY_STREAM_SIZE);
    front_display_encode_frame(frame.data(), gamma.data(), index.data(), stream.data());
    // Slot 26 is the last of group 8: words 6 (blue), 7 (green), 8 (red).
    const size_t base = 8 * 36 + 6 * 4;
    // Slot 26 = 8 * 3 + 2, at byte 8 * 36 + 24 = 312: blue 255 becomes 65535, green stays 0, and
    // red 128 becomes 9146, latched with 1 as the group's last word.
    std::array<uint8_t, 12> expected{};
    front_display_encode_word(65535, 0, &expected[0]);
    front_display_encode_word(0, 0, &expected[4]);
    front_display_encode_word(9146, 1, &expected[8]);
    for(size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(stream[base + i], expected[i]) << i;
}

// Forty bytes: a preactive word, then the three values repeated for three panels in the order
// given, with only the ninth word carrying the command's latch.
TEST(FrontDisplayRegisters, PreactiveWordThenNineWordsLatchedAtTheEnd) {
    const uint16_t values[3] = {0x5FFF, 0x73FF, 0x7FFF};
    std::array<uint8_t, FRONT_DISPLAY_REGISTER_WRITE_SIZE> out{};
    front_display_encode_register_write(values, LedDriverCmdWriteCfg2, out.data());
    std::array<uint8_t, 4> word{};
    front_display_encode_word(0, LedDriverCmdPreactive, word.data());
    for(int i = 0; i < 4; i++)
        EXPECT_EQ(out[i], word[i]);
    for(int w = 0; w < 9; w++) {
        front_display_encode_word(values[w % 3], w == 8 ? LedDriverCmdWriteCfg2 : 0, word.data());
        for(int i = 0; i < 4; i++)
            EXPECT_EQ(out[4 + w * 4 + i], word[i]) << w;
    }
}

// A latch of 20 exceeds the 16 pairs in one word, so all of the last word (bytes 36 to 39) becomes
// latch bits and the other four pairs fill byte 35, the end of the eighth word; byte 34 keeps its
// zero data.
TEST(FrontDisplayRegisters, ALatchLongerThanAWordSpillsIntoThePreviousOne) {
    const uint16_t values[3] = {0, 0, 0};
    std::array<uint8_t, FRONT_DISPLAY_REGISTER_WRITE_SIZE> out{};
    front_display_encode_register_write(values, 20, out.data());
    EXPECT_EQ(out[39], 0xAA);
    EXPECT_EQ(out[36], 0xAA);
    EXPECT_EQ(out[35], 0xAA);
    EXPECT_EQ(out[34], 0x00);
}

}  // namespace
