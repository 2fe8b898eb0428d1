#pragma once

// The front LED matrix's refresh hardware and its power line.
//
// Scan: the line timer (10 MHz, 180 counts: 18 us a line), the grayscale
// clock it triggers (138 cycles of 8 MHz a line) and the 8-bit scan
// transmitter fed one byte a line by a circular DMA over a 24-byte table in
// memory, whose block ends once per 24 lines. Data: the dual-line serial
// port at 20 MHz whose line 0 is the chain's data input and line 1 its
// latch, fed by a second DMA channel or one byte at a time.
//
// The DMA channels interrupt through their handlers (tovi_hal_interrupt):
// the scan DMA's at each end of its table's block while enabled here, the
// data DMA's when a transfer has left the port. The line timer's compare
// callback runs in interrupt context above both.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tovi_hal_dma.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOVI_HAL_LED_MATRIX_SCAN_LINES 24U

typedef void (*ToviHalLedMatrixCallback)(void* context);

// Scan hardware on, stopped: the DMA will read `scan_table` (24 bytes,
// which must outlive the scan) through `channel`; `line_compare` runs at
// count 170 of a line while enabled.
void tovi_hal_led_matrix_scan_init(const uint8_t* scan_table,
                                   ToviHalDmaChannel channel,
                                   ToviHalLedMatrixCallback line_compare,
                                   void* context);
// Line timer, grayscale clock and scan DMA running.
void tovi_hal_led_matrix_scan_start(void);
void tovi_hal_led_matrix_scan_block_interrupt_enable(bool enable);
void tovi_hal_led_matrix_line_compare_interrupt_enable(bool enable);
// Everything of the scan stopped and off.
void tovi_hal_led_matrix_scan_deinit(void);

// Data port on, its DMA on `channel`.
void tovi_hal_led_matrix_data_init(ToviHalDmaChannel channel);
// One byte through the port's data register (four clock cycles).
void tovi_hal_led_matrix_data_put(uint8_t byte);
// A transfer of `size` bytes from `data`, which must stay unchanged until
// the channel's interrupt. At most one at a time.
void tovi_hal_led_matrix_data_dma_start(const uint8_t* data, size_t size);
void tovi_hal_led_matrix_data_deinit(void);

// The display power line: open drain with a pull-up, read back; any device
// may pull it low. Both edges reach the callback (interrupt context) while
// its interrupt is enabled.
void tovi_hal_display_power_pin_init(void);
bool tovi_hal_display_power_pin_read(void);
void tovi_hal_display_power_pin_attach_callback(ToviHalLedMatrixCallback callback, void* context);
void tovi_hal_display_power_pin_interrupt_enable(void);
void tovi_hal_display_power_pin_interrupt_disable(void);
// Releases the line (display powered).
void tovi_hal_display_power_enable(void);
// Drives the line low (display off).
void tovi_hal_display_power_disable(void);

#ifdef __cplusplus
}
#endif
