#pragma once

// The power test: the power service's live information, once a second.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t power_test_app(void* args);

#ifdef __cplusplus
}
#endif
