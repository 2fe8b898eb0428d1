#pragma once

// Identity of the firmware image.

#include <stdint.h>

#include "version/version.h"

#ifdef __cplusplus
extern "C" {
#endif

// The build record of the running image.
const Version* tovi_hal_version_get_firmware_version(void);
// Its hardware target number.
uint8_t tovi_hal_version_get_hw_target(void);

#ifdef __cplusplus
}
#endif
