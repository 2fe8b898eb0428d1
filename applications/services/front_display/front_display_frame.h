#pragma once

// The front display's conversions, free of any state: brightness from the
// setting or the light level, the brightness-scaled gamma table, the order
// in which the LED driver chain takes the pixels, and the serial stream
// that carries 16-bit words and latch commands to the chain.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FRONT_DISPLAY_WIDTH 72
#define FRONT_DISPLAY_HEIGHT 16
#define FRONT_DISPLAY_FRAME_SIZE (FRONT_DISPLAY_WIDTH * FRONT_DISPLAY_HEIGHT * 3)
#define FRONT_DISPLAY_SLOT_COUNT (FRONT_DISPLAY_WIDTH * FRONT_DISPLAY_HEIGHT)
#define FRONT_DISPLAY_GAMMA_SIZE 256
// 384 groups of nine words, four bytes a word.
#define FRONT_DISPLAY_STREAM_SIZE 13824
// A Preactive word and three groups of three words.
#define FRONT_DISPLAY_REGISTER_WRITE_SIZE 40
#define FRONT_DISPLAY_BRIGHTNESS_AUTO 255
// One byte: latch high for three cycles, data 0.
#define FRONT_DISPLAY_VSYNC_BYTE 0xA8

// Latch-high cycle counts understood by the driver chips.
typedef enum {
    LedDriverCmdNone = 0,
    LedDriverCmdDataLatch = 1,
    LedDriverCmdWriteCfg5Dbg = 2,
    LedDriverCmdVsync = 3,
    LedDriverCmdWriteCfg1 = 4,
    LedDriverCmdReadCfg1 = 5,
    LedDriverCmdWriteCfg2 = 6,
    LedDriverCmdReadCfg2 = 7,
    LedDriverCmdWriteCfg3 = 8,
    LedDriverCmdReadCfg3 = 9,
    LedDriverCmdWriteCfg4 = 10,
    LedDriverCmdReadCfg4 = 11,
    LedDriverCmdEnOp = 12,
    LedDriverCmdDisOp = 13,
    LedDriverCmdPreactive = 14,
    LedDriverCmdMbist = 15,
} LedDriverCommand;

// Brightness in percent: the setting when it is not automatic (values above
// 100 count as 100), else 25 + 75 a^2 / 100 with a the light level capped
// at 10.
uint8_t front_display_brightness(uint8_t sensor_level, uint8_t brightness_override);

// gamma_lut[v] = (brightness x 65535 / 100) x (v / 255)^(1 / 0.35).
void front_display_gamma_build(uint8_t brightness, uint16_t* gamma_lut);

// index_lut[t]: the pixel index (y x 72 + x) carried by stream slot t.
void front_display_index_build(uint16_t* index_lut);

// One 16-bit word, most significant bit first, as four stream bytes; the
// latch bit is set on the word's last `command` cycles (at most 16).
void front_display_encode_word(uint16_t word, uint8_t command, uint8_t* out);

// The whole frame (72 x 16, bytes blue green red) as the 13824-byte stream:
// nine words a group of three slots, the group's last cycle latched.
void front_display_encode_frame(const uint8_t* frame,
                                const uint16_t* gamma_lut,
                                const uint16_t* index_lut,
                                uint8_t* stream);

// A register write or chip command to every chip: 40 bytes. `values` are
// the blue, green and red chips' words; the latch covers the last `command`
// cycles of the nine words.
void front_display_encode_register_write(const uint16_t* values, uint8_t command, uint8_t* out);

#ifdef __cplusplus
}
#endif
