#pragma once

// Processor core helpers.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Waits `us` microseconds without the scheduler (the cycle counter).
void tovi_hal_cortex_delay_us(uint32_t us);

#ifdef __cplusplus
}
#endif
