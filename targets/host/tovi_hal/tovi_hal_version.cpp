#include "tovi_hal_version.h"

extern "C" {

const Version* tovi_hal_version_get_firmware_version(void) {
    return version_get();
}

uint8_t tovi_hal_version_get_hw_target(void) {
    return version_get_target(version_get());
}

}  // extern "C"
