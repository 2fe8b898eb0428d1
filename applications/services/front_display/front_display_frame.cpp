/*
 * Stateless conversions for the front display: brightness, the gamma table, the order of pixels in
 * the stream, and the serial stream itself. Each stream byte carries four clock cycles, each a
 * pair of a latch bit (bits 7, 5, 3, 1) and a data bit (bits 6, 4, 2, 0), with the first cycle in
 * the top pair. A 16-bit word therefore fills four bytes, most significant bit first. A latch
 * command is the number of trailing cycles with the latch high, and latch_tail adds it over bytes
 * that already hold data.
 */
#include "front_display_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kBrightnessMax = 100;
constexpr uint8_t kBrightnessAutoMin = 25;
constexpr uint8_t kLightLevelMax = 10;
constexpr float kGamma = 0.35f;
constexpr int kWordBytes = 4;
constexpr int kCyclesPerByte = 4;
constexpr int kWordsPerGroup = 9;
constexpr int kSlotsPerGroup = 3;
constexpr int kPanelColumns = 24;
constexpr int kChannels = 16;

// Nibble n to the byte whose data bits 6, 4, 2, 0 are n's bits 3, 2, 1, 0.
constexpr std::array<uint8_t, 16> kInterleave = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                                 0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

// The latch bit of cycle c (0 to 3) of a byte.
constexpr uint8_t latch_bit(int cycle) {
    // Example: cycle 0 gives 0x80 and cycle 3 gives 0x02, each just above its data bit.
    return static_cast<uint8_t>(0x80 >> (2 * cycle));
}

// Sets the latch on the last `cycles` cycles of `bytes` stream bytes.
void latch_tail(uint8_t* stream, size_t bytes, int cycles) {
    const int total = static_cast<int>(bytes) * kCyclesPerByte;
    // A count larger than the stream starts at cycle 0 and latches all of it. Example: 4 bytes and
    // 4 cycles latch cycles 12 to 15, the whole last byte.
    for(int cycle = std::max(0, total - cycles); cycle < total; cycle++)
        stream[cycle / kCyclesPerByte] |= latch_bit(cycle % kCyclesPerByte);
}

}  // namespace

extern "C" {

uint8_t front_display_brightness(uint8_t sensor_level, uint8_t brightness_override) {
    if(brightness_override != FRONT_DISPLAY_BRIGHTNESS_AUTO)
        return std::min(brightness_override, kBrightnessMax);
    const uint32_t a = std::min(sensor_level, kLightLevelMax);
    // Example: level 4 gives 25 + 1200 / 100 = 37, level 0 gives 25, and level 10 or above gives
    // 100.
    const uint32_t brightness = kBrightnessAutoMin + (75 * a * a) / 100;
    return static_cast<uint8_t>(
        std::clamp<uint32_t>(brightness, kBrightnessAutoMin, kBrightnessMax));
}

void front_display_gamma_build(uint8_t brightness, uint16_t* gamma_lut) {
    // Example: brightness 50 gives 3276750 / 100 = 32767 as the value for v = 255; at 100 the top
    // is 65535, which still fits in 16 bits.
    const uint32_t scale = std::min(brightness, kBrightnessMax) * 65535U / 100U;
    for(int v = 0; v < FRONT_DISPLAY_GAMMA_SIZE; v++) {
        const float level = std::pow(static_cast<float>(v) / 255.0f, 1.0f / kGamma);
        gamma_lut[v] = static_cast<uint16_t>(static_cast<float>(scale) * level);
    }
}

void front_display_index_build(uint16_t* index_lut) {
    for(int t = 0; t < FRONT_DISPLAY_SLOT_COUNT; t++) {
        // Example: t = 0 gives a 0, b 0, c 0, so x 48, y 15 and index 1128; t = 1 and t = 2 give x
        // 24 and x 0 on the same row. b 0 to 7 map to rows 15 to 8, and b 8 to 15 map to rows 0 to
        // 7.
        const int a = t / (kSlotsPerGroup * kChannels);
        const int b = (t / kSlotsPerGroup) % kChannels;
        const int c = t % kSlotsPerGroup;
        const int x = a + kPanelColumns * (2 - c);
        const int y = b >= 8 ? b - 8 : 15 - b;
        index_lut[t] = static_cast<uint16_t>(y * FRONT_DISPLAY_WIDTH + x);
    }
}

void front_display_encode_word(uint16_t word, uint8_t command, uint8_t* out) {
    for(int i = 0; i < kWordBytes; i++)
        out[i] = kInterleave[(word >> (12 - 4 * i)) & 0xF];
    latch_tail(out, kWordBytes, std::min<int>(command, kChannels));
}

void front_display_encode_frame(const uint8_t* frame,
                                const uint16_t* gamma_lut,
                                const uint16_t* index_lut,
                                uint8_t* stream) {
    uint8_t* out = stream;
    for(int slot = 0; slot < FRONT_DISPLAY_SLOT_COUNT; slot++) {
        const uint8_t* pixel = frame + static_cast<size_t>(index_lut[slot]) * 3;
        // gamma_lut[0] is always 0, so a black pixel gives the same twelve zero bytes as the
        // general path, only without the lookups.
        if(pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0) {
            std::memset(out, 0, 3 * kWordBytes);
            out += 3 * kWordBytes;
        } else {
            for(int channel = 0; channel < 3; channel++) {
                const uint16_t word = gamma_lut[pixel[channel]];
                for(int i = 0; i < kWordBytes; i++)
                    *out++ = kInterleave[(word >> (12 - 4 * i)) & 0xF];
            }
        }
        // The ninth word of a group carries the data latch on its last cycle.
        if(slot % kSlotsPerGroup == kSlotsPerGroup - 1) out[-1] |= latch_bit(kCyclesPerByte - 1);
    }
}

void front_display_encode_register_write(const uint16_t* values, uint8_t command, uint8_t* out) {
    front_display_encode_word(0, LedDriverCmdPreactive, out);
    uint8_t* words = out + kWordBytes;
    for(int i = 0; i < kWordsPerGroup; i++)
        front_display_encode_word(values[i % 3], LedDriverCmdNone, words + i * kWordBytes);
    // Example: LedDriverCmdWriteCfg1 (4 cycles) latches the whole last byte; LedDriverCmdEnOp (12)
    // latches the last three bytes of the ninth word.
    latch_tail(words, kWordsPerGroup * kWordBytes, command);
}

}  // extern "C"
