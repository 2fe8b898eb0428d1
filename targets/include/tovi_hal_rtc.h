#pragma once

// The real-time clock.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Seconds of the calendar clock. The device keeps no calendar time: always
// 0, so file times are 0 too. Interrupt-safe.
uint32_t tovi_hal_rtc_get_timestamp(void);

#ifdef __cplusplus
}
#endif
