#pragma once

// The microSD card of the simulated board, as the outside world handles it:
// insert it, pull it, break it. Firmware code never includes this header.
//
// The card is described by "sdcard.conf" in the data folder (state,
// identity, size; made when missing) and its files are the folder
// "sdcard/" beside it, which the host's file-system layer uses directly.
// Raw block access (tovi_hal_sdmmc_read_blocks/write_blocks, wanted only by
// the update path) goes to the sparse image "sdcard.blocks" of the card's
// size instead: the two are not the same bytes. Without a data folder the
// slot is empty.

#include <stdbool.h>

#include "tovi_hal_sdmmc.h"

#ifdef __cplusplus
#include <string>

extern "C" {
#endif

typedef enum {
    HostSdStatePresent = 0,
    HostSdStateAbsent = 1,
    // In the slot but not answering.
    HostSdStateUnreadable = 2,
} HostSdState;

// Changes the card's state, kept in the description. The firmware notices
// at its next tovi_hal_sdmmc_init_card; transfers fail at once while the
// card is not present, and after any change until the card is brought up
// again. False without a data folder.
bool host_sdmmc_set_state(HostSdState state);
HostSdState host_sdmmc_get_state(void);

// "present", "absent", "unreadable"; null for anything else.
const char* host_sdmmc_state_name(HostSdState state);
bool host_sdmmc_state_from_name(const char* name, HostSdState* state);

// The card as described, whether the firmware sees it or not; false
// without a data folder.
bool host_sdmmc_describe(ToviHalSdInfo* info);

#ifdef __cplusplus
}

namespace host {

// The card's files; empty without a data folder.
std::string sdmmc_card_folder();
// The raw block image; empty without a data folder.
std::string sdmmc_block_image();

}  // namespace host
#endif
