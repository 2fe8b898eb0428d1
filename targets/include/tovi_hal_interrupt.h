#pragma once

// The interrupt controller: handlers of the peripheral interrupts, interrupt
// names and time for crash reports and the task monitor.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Hardware priorities. Handlers at KamiSama run above everything the kernel
// masks and must not call the kernel.
typedef enum {
    ToviHalInterruptPriorityLowest = -3,
    ToviHalInterruptPriorityLower = -2,
    ToviHalInterruptPriorityLow = -1,
    ToviHalInterruptPriorityNormal = 0,
    ToviHalInterruptPriorityHigh = 1,
    ToviHalInterruptPriorityHigher = 2,
    ToviHalInterruptPriorityHighest = 3,
    ToviHalInterruptPriorityKamiSama = 6,
} ToviHalInterruptPriority;

// The interrupt sources a handler can be installed for.
typedef enum {
    ToviHalInterruptIdSdmmc1 = 0,

    ToviHalInterruptIdGpdma1Channel0 = 1,
    ToviHalInterruptIdGpdma1Channel1 = 2,
    ToviHalInterruptIdGpdma1Channel2 = 3,
    ToviHalInterruptIdGpdma1Channel3 = 4,
    ToviHalInterruptIdGpdma1Channel4 = 5,
    ToviHalInterruptIdGpdma1Channel5 = 6,
    ToviHalInterruptIdGpdma1Channel6 = 7,
    ToviHalInterruptIdGpdma1Channel7 = 8,
    ToviHalInterruptIdGpdma1Channel8 = 9,
    ToviHalInterruptIdGpdma1Channel9 = 10,
    ToviHalInterruptIdGpdma1Channel10 = 11,
    ToviHalInterruptIdGpdma1Channel11 = 12,
    ToviHalInterruptIdGpdma1Channel12 = 13,
    ToviHalInterruptIdGpdma1Channel13 = 14,
    ToviHalInterruptIdGpdma1Channel14 = 15,
    ToviHalInterruptIdGpdma1Channel15 = 16,

    ToviHalInterruptIdLpdma1Channel0 = 17,
    ToviHalInterruptIdLpdma1Channel1 = 18,
    ToviHalInterruptIdLpdma1Channel2 = 19,
    ToviHalInterruptIdLpdma1Channel3 = 20,

    ToviHalInterruptIdDma2d = 21,

    ToviHalInterruptIdUsart1 = 22,
    ToviHalInterruptIdUsart2 = 23,
    ToviHalInterruptIdUsart3 = 24,
    ToviHalInterruptIdUsart6 = 25,
    ToviHalInterruptIdUart4 = 26,
    ToviHalInterruptIdUart5 = 27,

    ToviHalInterruptIdRcc = 28,
    ToviHalInterruptIdLpuart1 = 29,

    ToviHalInterruptIdLptim1 = 30,
    ToviHalInterruptIdLptim2 = 31,
    ToviHalInterruptIdLptim3 = 32,
    ToviHalInterruptIdLptim4 = 33,

    ToviHalInterruptIdUcpd1 = 34,
    ToviHalInterruptIdUsbOtgHs = 35,

    // Not wired on this board: installing a handler stops the system.
    ToviHalInterruptIdReserved36 = 36,
    ToviHalInterruptIdReserved37 = 37,

    ToviHalInterruptIdMax = 38,
} ToviHalInterruptId;

// Runs in interrupt context.
typedef void (*ToviHalInterruptIsr)(void* context);

void tovi_hal_interrupt_init(void);

// Installs `isr` for `id` at normal priority, or removes the handler when
// `isr` is null. Installing over a handler, removing where none is, or an id
// outside the table stops the system. Interrupt-safe; a removal waits for a
// handler that is running.
void tovi_hal_interrupt_set_isr(ToviHalInterruptId id, ToviHalInterruptIsr isr, void* context);

// The same with a priority; a priority outside the enumeration stops the
// system.
void tovi_hal_interrupt_set_isr_ex(ToviHalInterruptId id,
                                   ToviHalInterruptPriority priority,
                                   ToviHalInterruptIsr isr,
                                   void* context);

// Name of an exception number for crash reports ("HardFault", "SysTick",
// "EXTI0"...), or null. Interrupt-safe.
const char* tovi_hal_interrupt_get_name(uint32_t exception_number);

// Total time spent in interrupts, in run-time counter units; always 0 (no
// measurement).
uint32_t tovi_hal_interrupt_get_time_in_isr_total(void);

#ifdef __cplusplus
}
#endif
