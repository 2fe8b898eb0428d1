#pragma once

// Identity of the firmware image and of the device.

#include <stdint.h>

#include "version/version.h"

#ifdef __cplusplus
extern "C" {
#endif

// The build record of the running image.
const Version* tovi_hal_version_get_firmware_version(void);
// Its hardware target number.
uint8_t tovi_hal_version_get_hw_target(void);

// The processor's 96-bit unique id: three words, word 0 first. Constant for
// the life of the device. Not from interrupts.
const uint32_t* tovi_hal_version_get_uid(void);

// The device's 6-byte BLE address, also the USB network adapter's: the
// product's vendor prefix, then uid word 0 bits 16..23, word 0 bits 0..7
// and word 1 bits 16..23. Not from interrupts.
const uint8_t* tovi_hal_version_get_ble_mac(void);

#ifdef __cplusplus
}
#endif
