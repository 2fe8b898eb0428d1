#pragma once

// Power and reset: the device reset, the radio coprocessor's reset, and
// insomnia, which keeps the processor out of low-power sleep.

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Resets the whole device; the battery-backed memory keeps its content.
__attribute__((noreturn)) void tovi_hal_power_reset(void);

// Leaves the firmware for the main processor's system boot loader (USB
// DFU), undoing the hardware layer's early set-up first. Never returns.
__attribute__((noreturn)) void tovi_hal_power_boot_dfu(void);

// Resets the radio coprocessor, into its serial boot loader when `to_dfu`.
// Waits about 20 ms (170 ms into the boot loader); not from interrupts.
void tovi_hal_power_reset_917(bool to_dfu);

// Count a holder that keeps the device awake, or one less. More than 255
// holders, or leaving without one, stops the system. Interrupt-safe.
void tovi_hal_power_insomnia_enter(void);
void tovi_hal_power_insomnia_exit(void);

// True when no insomnia holder is left. Interrupt-safe.
bool tovi_hal_power_sleep_available(void);

#ifdef __cplusplus
}
#endif
