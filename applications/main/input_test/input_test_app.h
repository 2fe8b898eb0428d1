#pragma once

// The input test: every key event as it arrives, and how many came. Back is
// shown too, so a Long press of Back ends it.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t input_test_app(void* args);

#ifdef __cplusplus
}
#endif
