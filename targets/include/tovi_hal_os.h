#pragma once

// The glue between the kernel and the processor: tick and idle.

#ifdef __cplusplus
extern "C" {
#endif

void tovi_hal_os_init(void);

#ifdef __cplusplus
}
#endif
