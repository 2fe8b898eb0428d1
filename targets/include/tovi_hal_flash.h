#pragma once

// The flash controller: the one-time-programmable (OTP) area.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVI_HAL_FLASH_OTP_BASE 0x0BFA0000U
#define TOVI_HAL_FLASH_OTP_SIZE 512U
// The OTP area is programmed in lines of this many bytes, each only once.
#define TOVI_HAL_FLASH_OTP_LINE_SIZE 16U

void tovi_hal_flash_init(void);

// Programs `length` bytes at `address` in the OTP area. False without
// writing anything when the range is not inside the area, `address` is not
// line-aligned, `length` is 0, or a line it touches was already programmed
// or holds a byte that is not erased (0xFF); a partly covered last line is
// padded with 0xFF and counts as programmed. Not from interrupts.
bool tovi_hal_flash_program_otp(uint32_t address, const void* data, size_t length);

// Copies `length` bytes of the OTP area at `address` (erased bytes read
// 0xFF); false when the range is not inside the area. Not from interrupts.
bool tovi_hal_flash_read_otp(uint32_t address, void* data, size_t length);

#ifdef __cplusplus
}
#endif
