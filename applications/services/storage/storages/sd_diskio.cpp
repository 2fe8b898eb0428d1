// The block driver the file system sits on: one driver for both volumes,
// over the SD host of the hardware layer.

#include "diskio.h"
#include "tovi_hal_sdmmc.h"

namespace {

// Limit in milliseconds for each block read or write call, here 10 s.
constexpr uint32_t kTimeoutMs = 10000;

bool card_present() {
    return tovi_hal_sd_alive();
}

}  // namespace

extern "C" {

// There is nothing to start here; readiness is checked on each call through disk_status and the
// card check before every transfer.
DSTATUS disk_initialize(BYTE pdrv) {
    (void)pdrv;
    return 0;
}

DSTATUS disk_status(BYTE pdrv) {
    (void)pdrv;
    // The card's answer alone decides the status, which is STA_NOINIT while the card does not
    // respond.
    return card_present() ? 0 : STA_NOINIT;
}

DRESULT disk_read(BYTE pdrv, BYTE* buff, LBA_t sector, UINT count) {
    (void)pdrv;
    if(!card_present()) return RES_NOTRDY;
    return tovi_hal_sdmmc_read_blocks(buff, sector, count, kTimeoutMs) ? RES_OK : RES_ERROR;
}

DRESULT disk_write(BYTE pdrv, const BYTE* buff, LBA_t sector, UINT count) {
    (void)pdrv;
    if(!card_present()) return RES_NOTRDY;
    return tovi_hal_sdmmc_write_blocks(buff, sector, count, kTimeoutMs) ? RES_OK : RES_ERROR;
}

DRESULT disk_ioctl(BYTE pdrv, BYTE cmd, void* buff) {
    (void)pdrv;
    if(!card_present()) return RES_NOTRDY;
    ToviHalSdInfo info;
    switch(cmd) {
    case CTRL_SYNC:
        // Sync succeeds without any call to the card.
        return RES_OK;
    case GET_SECTOR_COUNT:
        if(!tovi_hal_sdmmc_get_card_info(&info)) return RES_NOTRDY;
        *static_cast<LBA_t*>(buff) = info.logical_block_count;
        return RES_OK;
    case GET_SECTOR_SIZE:
        if(!tovi_hal_sdmmc_get_card_info(&info)) return RES_NOTRDY;
        *static_cast<WORD*>(buff) = static_cast<WORD>(info.logical_block_size);
        return RES_OK;
    case GET_BLOCK_SIZE:
        if(!tovi_hal_sdmmc_get_card_info(&info)) return RES_NOTRDY;
        *static_cast<DWORD*>(buff) = info.logical_block_size;
        return RES_OK;
    default:
        // Any other command is reported as a bad parameter.
        return RES_PARERR;
    }
}

}  // extern "C"
