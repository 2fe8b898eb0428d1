#pragma once

// The WiFi adaptive test: says that WiFi is not available.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t wifi_adaptive_test_app(void* args);

#ifdef __cplusplus
}
#endif
