#pragma once

// Bring-up of the hardware abstraction, in two steps.

#ifdef __cplusplus
extern "C" {
#endif

// Before the kernel starts: the processor, clocks, pins, the kernel's tick
// glue, the buses and the battery-backed memory, which sets the log level.
void tovi_hal_init_early(void);

// In the Init thread: the remaining peripherals.
void tovi_hal_init(void);

#ifdef __cplusplus
}
#endif
