#pragma once

// The SD/MMC host and the microSD card behind it. Device errors (no card,
// a card that does not answer) are false results; none of the calls may be
// made from interrupts.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviHalSdVersion1 = 0,
    ToviHalSdVersion2 = 1,
} ToviHalSdVersion;

typedef enum {
    ToviHalSdTypeSC = 0,
    ToviHalSdTypeHCXC = 1,
    ToviHalSdTypeMMCLowCapacity = 2,
    ToviHalSdTypeMMCHighCapacity = 3,
} ToviHalSdType;

typedef enum {
    ToviHalSdSpeedNormal = 0,
    ToviHalSdSpeedHigh = 1,
    ToviHalSdSpeedUltraHigh = 2,
} ToviHalSdSpeed;

typedef struct {
    uint32_t logical_block_count;
    uint32_t logical_block_size;  // bytes
    ToviHalSdVersion version;
    ToviHalSdType type;
    ToviHalSdSpeed speed;
    uint8_t manufacturer_id;
    char oem_id[3];        // two characters and the terminator
    char product_name[6];  // five characters and the terminator
    uint8_t product_revision_major;
    uint8_t product_revision_minor;
    uint32_t product_serial_number;
    uint8_t manufacturing_month;  // 1 to 12
    uint16_t manufacturing_year;
} ToviHalSdInfo;

// Sets up the host controller, without talking to a card. `have_rtos`: the
// kernel runs, so transfers may wait on it (false at start-up).
void tovi_hal_sdmmc_init(bool have_rtos);

// Brings up the card in the slot: an MMC first, then an SD card. True when
// a card answered.
bool tovi_hal_sdmmc_init_card(void);

// True when the card answered at the last tovi_hal_sdmmc_init_card.
bool tovi_hal_sd_alive(void);

// The identity and size of the card brought up last; false when there is
// none or it no longer answers.
bool tovi_hal_sdmmc_get_card_info(ToviHalSdInfo* info);

// `count` blocks of logical_block_size bytes from block `block` on. True on
// success; false when no card answers or the range is outside the card.
bool tovi_hal_sdmmc_read_blocks(uint8_t* buffer,
                                uint32_t block,
                                uint32_t count,
                                uint32_t timeout_ms);
bool tovi_hal_sdmmc_write_blocks(const uint8_t* buffer,
                                 uint32_t block,
                                 uint32_t count,
                                 uint32_t timeout_ms);

#ifdef __cplusplus
}
#endif
