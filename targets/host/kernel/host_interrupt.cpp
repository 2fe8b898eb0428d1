// The interrupt model of the host kernel. Interrupt handlers of the simulated
// hardware run on ordinary host threads marked as interrupt context; the
// interrupt lock makes them exclude each other and every masked or critical
// section, which is what masking interrupts guarantees on the processor.

#include "host_kernel.h"
#include "host_kernel_internal.h"

namespace host {
namespace {

thread_local int32_t t_isr_number = -1;
thread_local uint32_t t_mask_depth = 0;

}  // namespace

std::recursive_mutex& interrupt_lock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

}  // namespace host

extern "C" {

void host_isr_enter(int32_t number) {
    host::interrupt_lock().lock();
    host::t_isr_number = number;
}

void host_isr_exit(void) {
    host::t_isr_number = -1;
    host::interrupt_lock().unlock();
}

int32_t port_isr_number(void) {
    return host::t_isr_number;
}

bool port_in_isr(void) {
    return host::t_isr_number >= 0;
}

bool port_irq_masked(void) {
    return host::t_mask_depth > 0;
}

uint32_t port_irq_mask(void) {
    host::interrupt_lock().lock();
    return host::t_mask_depth++;
}

void port_irq_restore(uint32_t state) {
    host::t_mask_depth = state;
    host::interrupt_lock().unlock();
}

void port_critical_enter(void) {
    (void)port_irq_mask();
}

void port_critical_exit(void) {
    port_irq_restore(host::t_mask_depth - 1);
}

void port_scheduler_suspend(void) {
    host::interrupt_lock().lock();
}

void port_scheduler_resume(void) {
    host::interrupt_lock().unlock();
}

void port_yield_from_isr(bool higher_priority_woken) {
    // Every host thread runs on its own; the woken task is already running.
    (void)higher_priority_woken;
}

}  // extern "C"
