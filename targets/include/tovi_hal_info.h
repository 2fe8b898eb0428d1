#pragma once

// The device identity as key/value pairs, for the "device_info" command and
// the BLE device-information service.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Receives one pair; `last` is true for the final one. The texts live for
// the call only.
typedef void (*ToviHalInfoValueCallback)(const char* key,
                                         const char* value,
                                         bool last,
                                         void* context);

// Reports the pairs in a fixed order (firmware build record, USB address,
// hardware uid), their key parts joined with `separator` (e.g.
// "u5_firmware_commit" with '_'). Without a build record nothing is
// reported. Not from interrupts.
void tovi_hal_info_get(ToviHalInfoValueCallback callback, char separator, void* context);

#ifdef __cplusplus
}
#endif
