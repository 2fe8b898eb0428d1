#pragma once

// The interrupt controller; interrupt names and time for crash reports and
// the task monitor.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void tovi_hal_interrupt_init(void);

// Name of an exception number for crash reports ("HardFault", "SysTick",
// "EXTI0"...), or null.
const char* tovi_hal_interrupt_get_name(uint32_t exception_number);

// Total time spent in interrupts, in run-time counter units.
uint32_t tovi_hal_interrupt_get_time_in_isr_total(void);

#ifdef __cplusplus
}
#endif
