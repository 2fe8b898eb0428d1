/*
 * Thin wrappers over the kernel port: tick and delay helpers, and critical sections that pick
 * between masking interrupts and the kernel's own critical section depending on the calling
 * context.
 */
#include "tovi/core/kernel.h"

#include "kernel_port.h"
#include "tovi/core/check.h"
#include "tovi_hal_cortex.h"

extern "C" {

bool tovi_kernel_is_irq_or_masked(void) {
    if(port_in_isr()) return true;
    if(!port_kernel_is_running()) return false;
    return port_irq_masked();
}

bool tovi_kernel_is_running(void) {
    return port_kernel_is_running();
}

uint32_t tovi_kernel_get_tick_frequency(void) {
    return 1000;
}

uint32_t tovi_ms_to_ticks(uint32_t milliseconds) {
    return milliseconds;
}

uint32_t tovi_get_tick(void) {
    return port_tick_get();
}

void tovi_delay_tick(uint32_t ticks) {
    tovi_check(!tovi_kernel_is_irq_or_masked());
    tovi_check(port_task_current() != port_task_idle());
    port_task_delay(ticks);
}

void tovi_delay_ms(uint32_t milliseconds) {
    if(!tovi_kernel_is_running() || tovi_kernel_is_irq_or_masked()) {
        // In steps, so that long waits do not overflow the microseconds.
        constexpr uint32_t kStep = 1000000;
        // Each step is 1,000,000 ms, which is 1,000,000,000 us and fits in 32 bits; e.g. 2,500,000
        // ms waits two full steps, then 500,000 ms.
        for(; milliseconds > kStep; milliseconds -= kStep)
            tovi_delay_us(kStep * 1000);
        tovi_delay_us(milliseconds * 1000);
        return;
    }
    // One extra tick is added because the current tick may already be partly over; e.g. 5 ms
    // sleeps 6 ticks.
    if(milliseconds > 0 && milliseconds < 0xFFFFFFFEU) milliseconds += 1;
    tovi_delay_tick(tovi_ms_to_ticks(milliseconds));
}

void tovi_delay_us(uint32_t microseconds) {
    tovi_hal_cortex_delay_us(microseconds);
}

ToviCriticalInfo __tovi_critical_enter(void) {
    ToviCriticalInfo info{};
    info.from_isr = port_in_isr() || port_irq_masked();
    info.kernel_running = port_kernel_is_running();
    // The path taken is recorded in info, so __tovi_critical_exit must get the value returned by
    // the matching enter to undo the same mechanism.
    if(info.from_isr || !info.kernel_running) {
        info.isrm = port_irq_mask();
    } else {
        port_critical_enter();
    }
    return info;
}

void __tovi_critical_exit(ToviCriticalInfo info) {
    if(info.from_isr || !info.kernel_running) {
        port_irq_restore(info.isrm);
    } else {
        port_critical_exit();
    }
}

}  // extern "C"
