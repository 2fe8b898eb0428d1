#pragma once

// The battery-backed memory as the outside world sees it: the whole image,
// header included, for the simulator's controls and the tests. Firmware
// code never includes this header.

#include <cstdint>

#include "tovi_hal_nvm.h"

// The layout of the retained words, little-endian, in this order.
struct NvmData {
    struct {
        uint32_t magic;
        uint32_t version;
    } header;
    uint32_t flags;  // bit set indexed by ToviHalNvmFlag
    uint32_t boot_mode;
    uint32_t fault_data;
    uint32_t switch_pos;
};
static_assert(sizeof(NvmData) == 24);

namespace host {

constexpr uint32_t kNvmMagic = 0xB00B0005;
constexpr uint32_t kNvmLayoutVersion = 1;

// The image as it is now, whatever its header says.
NvmData nvm_read_image();

// "debug", "detailed_filename", "storage_format_internal"; null outside the set.
const char* nvm_flag_name(ToviHalNvmFlag flag);

}  // namespace host
