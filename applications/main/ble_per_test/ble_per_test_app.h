#pragma once

// The BLE packet error rate test: says that BLE is not available.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t ble_per_test_app(void* args);

#ifdef __cplusplus
}
#endif
