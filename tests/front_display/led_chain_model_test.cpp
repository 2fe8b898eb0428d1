// The LED chain model decodes what the encoder writes: register writes land
// in every chip, and a test pattern comes back pixel for pixel as the words
// of the gamma table at the brightness in force, in the columns the scan
// lights.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "led_chain_model.h"
#include "services/front_display/front_display_frame.h"

namespace {

// Twenty-four-entry table handed to set_scan_table: with it the columns light, while the darkness
// test's table of 0x20 entries lights none.
constexpr std::array<uint8_t, 24> kScanOn = {0x11, 0x09, 0x19, 0x05, 0x15, 0x0D, 0x1D, 0x02,
                                             0x12, 0x0A, 0x1A, 0x06, 0x16, 0x0E, 0x1E, 0x40,
                                             0x50, 0x48, 0x58, 0x44, 0x54, 0x4C, 0x5C, 0x01};

// Every channel varies: blue with x and y, green mostly by row, and red falling across the row.
// Pixel (30, 5) is forced black so that zero words are checked too.
std::vector<uint8_t> test_pattern() {
    std::vector<uint8_t> frame(FRONT_DISPLAY_FRAME_SIZE);
    for(int y = 0; y < 16; y++) {
        for(int x = 0; x < 72; x++) {
            uint8_t* p = &frame[(y * 72 + x) * 3];
            p[0] = static_cast<uint8_t>(x * 3 + y);       // blue
            p[1] = static_cast<uint8_t>(y * 16 + x % 7);  // green
            p[2] = static_cast<uint8_t>(255 - x * 2);     // red
        }
    }
    frame[(5 * 72 + 30) * 3 + 0] = frame[(5 * 72 + 30) * 3 + 1] = frame[(5 * 72 + 30) * 3 + 2] = 0;
    return frame;
}

// Turns the chips on with a register write that carries zero values and the EnOp latch, closed by
// end_of_stream, then installs the lit scan table. Without this write the chips stay dark, as the
// last test shows.
void enable(sim::LedChainModel& chain) {
    std::array<uint8_t, FRONT_DISPLAY_REGISTER_WRITE_SIZE> write{};
    const uint16_t zero[3] = {0, 0, 0};
    front_display_encode_register_write(zero, LedDriverCmdEnOp, write.data());
    chain.feed(write.data(), write.size());
    chain.end_of_stream();
    chain.set_scan_table(kScanOn.data());
}

// Builds one whole transfer from the shown conversions: gamma at the brightness, the slot order
// and the encoded stream. It is sent after a single synchronisation byte and closed by
// end_of_stream.
void send(sim::LedChainModel& chain, const std::vector<uint8_t>& frame, uint8_t brightness) {
    std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> gamma{};
    front_display_gamma_build(brightness, gamma.data());
    std::vector<uint16_t> index(FRONT_DISPLAY_SLOT_COUNT);
    front_display_index_build(index.data());
    std::vector<uint8_t> stream(FRONT_DISPLAY_STREAM_SIZE);
    front_display_encode_frame(frame.data(), gamma.data(), index.data(), stream.data());
    const uint8_t vsync = FRONT_DISPLAY_VSYNC_BYTE;
    chain.feed(&vsync, 1);
    chain.feed(stream.data(), stream.size());
    chain.end_of_stream();
}

TEST(LedChainModel, ConfigurationWritesReachEveryChipByColour) {
    sim::LedChainModel chain;
    // The write lists blue, green, red, yet within each panel chip 0 takes red and chip 2 blue, so
    // the model's chip order is the reverse of the word order.
    const uint16_t values[3] = {0x5FFF, 0x73FF, 0x7FFF};  // blue, green, red
    std::array<uint8_t, FRONT_DISPLAY_REGISTER_WRITE_SIZE> write{};
    front_display_encode_register_write(values, LedDriverCmdWriteCfg2, write.data());
    chain.feed(write.data(), write.size());
    chain.end_of_stream();
    for(int panel = 0; panel < 3; panel++) {
        EXPECT_EQ(chain.config(panel * 3 + 0, 2), 0x7FFF) << panel;
        EXPECT_EQ(chain.config(panel * 3 + 1, 2), 0x73FF) << panel;
        EXPECT_EQ(chain.config(panel * 3 + 2, 2), 0x5FFF) << panel;
        // Configuration 1 stays at zero, and no chip operates, because no EnOp write was sent.
        EXPECT_EQ(chain.config(panel * 3, 1), 0) << panel;
        EXPECT_FALSE(chain.operating(panel * 3));
    }
}

// Each brightness runs on a fresh model, so a scaling that matched only the full-scale words could
// not pass.
TEST(LedChainModel, TheDecodedPictureIsTheFrameAfterGammaAndBrightness) {
    const std::vector<uint8_t> frame = test_pattern();
    for(uint8_t brightness : {100, 43, 25}) {
        sim::LedChainModel chain;
        enable(chain);
        send(chain, frame, brightness);
        std::array<uint16_t, FRONT_DISPLAY_GAMMA_SIZE> gamma{};
        front_display_gamma_build(brightness, gamma.data());
        std::vector<sim::LedChainModel::Words> words = chain.shown_words();
        for(int i = 0; i < 72 * 16; i++) {
            ASSERT_EQ(words[i].blue, gamma[frame[i * 3 + 0]]) << i << " at " << int(brightness);
            ASSERT_EQ(words[i].green, gamma[frame[i * 3 + 1]]) << i;
            ASSERT_EQ(words[i].red, gamma[frame[i * 3 + 2]]) << i;
        }
    }
}

// Round trip back to 8-bit colour: frame to gamma words, then picture() back to values, which must
// land near every pixel's original.
TEST(LedChainModel, AtFullBrightnessThePictureSeenIsTheFrame) {
    const std::vector<uint8_t> frame = test_pattern();
    sim::LedChainModel chain;
    enable(chain);
    send(chain, frame, 100);
    std::vector<uint8_t> rgb = chain.picture();
    for(int i = 0; i < 72 * 16; i++) {
        // Seen as r g b; the frame is b g r. The 16-bit words keep the value
        // to within one step except in the darkest few.
        for(int c = 0; c < 3; c++)
            ASSERT_NEAR(rgb[i * 3 + c], frame[i * 3 + 2 - c], frame[i * 3 + 2 - c] < 8 ? 8 : 1)
                << i << " " << c;
    }
}

// Two ways to stay dark with the same bright frame: scanning chips that never got EnOp, and
// enabled chips whose scan entries are all 0x20.
TEST(LedChainModel, DarkWithoutEnOpOrWithTheScanOff) {
    const std::vector<uint8_t> frame(FRONT_DISPLAY_FRAME_SIZE, 200);
    sim::LedChainModel off_chips;
    off_chips.set_scan_table(kScanOn.data());
    send(off_chips, frame, 100);
    for(uint8_t value : off_chips.picture())
        ASSERT_EQ(value, 0);

    sim::LedChainModel off_scan;
    enable(off_scan);
    std::array<uint8_t, 24> dark{};
    dark.fill(0x20);
    off_scan.set_scan_table(dark.data());
    send(off_scan, frame, 100);
    for(uint8_t value : off_scan.picture())
        ASSERT_EQ(value, 0);
}

}  // namespace
