#pragma once

// Kernel-facing helpers: the tick, delays and the interrupt-context test.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// True in interrupt context, or with interrupts masked once the scheduler
// runs; false before the scheduler starts. Interrupt-safe.
bool tovi_kernel_is_irq_or_masked(void);

bool tovi_kernel_is_running(void);

// Ticks per second: 1000, one tick is one millisecond.
uint32_t tovi_kernel_get_tick_frequency(void);
uint32_t tovi_ms_to_ticks(uint32_t milliseconds);

// The kernel tick count, 32 bits, wraps. Interrupt-safe.
uint32_t tovi_get_tick(void);

// Sleeps `ticks` ticks; 0 yields. Not from interrupts, with interrupts masked
// or from the idle task (each stops the system).
void tovi_delay_tick(uint32_t ticks);

// Sleeps at least `milliseconds`: ms + 1 ticks, so the wait is never shorter
// than asked (0 yields; 0xFFFFFFFE and 0xFFFFFFFF pass unchanged). Before the
// scheduler runs, in interrupts or with interrupts masked it waits without
// the scheduler.
void tovi_delay_ms(uint32_t milliseconds);

// Waits without the scheduler.
void tovi_delay_us(uint32_t microseconds);

// Critical sections: from an interrupt or with interrupts already masked they
// raise the interrupt mask; in a thread they enter the kernel's nesting
// critical section; before the scheduler starts they disable interrupts.
// Keep them short and never wait inside.
typedef struct {
    uint32_t isrm;
    bool from_isr;
    bool kernel_running;
} ToviCriticalInfo;

ToviCriticalInfo __tovi_critical_enter(void);
void __tovi_critical_exit(ToviCriticalInfo info);

#define TOVI_CRITICAL_ENTER() ToviCriticalInfo __tovi_critical_info = __tovi_critical_enter()
#define TOVI_CRITICAL_EXIT() __tovi_critical_exit(__tovi_critical_info)

#ifdef __cplusplus
}
#endif
