#pragma once

// The SSD1320 grayscale OLED controller of the back panel (160 x 80 pixels,
// 4 bits each), on the board's back-display SPI handle. The data/command
// line is low for commands and high for pixel data; the panel supply enable
// line switches the panel's high voltage. Every call acquires and releases
// the bus; callers are the back display's own thread (the only user).

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SSD1320_WIDTH 160
#define SSD1320_HEIGHT 80
// Two pixels per byte.
#define SSD1320_FRAME_SIZE (SSD1320_WIDTH * SSD1320_HEIGHT / 2)

// Entries: a length byte n, then the command and its n arguments; 0xFE and a
// delay in ms; 0xFF ends the table.
#define SSD1320_INIT_TABLE_SIZE 66
extern const uint8_t display_init_table_ssd1320[SSD1320_INIT_TABLE_SIZE];

// One command transfer (the command and its arguments), data/command low.
void ssd1320_send_command(const uint8_t* bytes, size_t length);
// Powers the panel up from any state: supply off, the initialisation table,
// memory cleared, supply on, display on. Blocks for about 16 ms.
void ssd1320_init(void);
// Writes zeros to the whole frame.
void ssd1320_clear(void);
// Writes a packed frame of SSD1320_FRAME_SIZE bytes (row by row, the left
// pixel of each pair in the low nibble).
void ssd1320_draw(const uint8_t* frame);
// 1..255; larger is brighter.
void ssd1320_set_contrast(uint8_t contrast);
// Display off (true) or on (false); memory is kept.
void ssd1320_sleep_mode(bool sleep);

#ifdef __cplusplus
}
#endif
