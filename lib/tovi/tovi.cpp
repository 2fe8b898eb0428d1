#include "tovi/tovi.h"

#include "kernel_port.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"

namespace {

// Both run on the reset path only: the kernel not yet running, no interrupt
// handler, interrupts enabled.
void check_reset_context() {
    tovi_check(!port_kernel_is_running());
    tovi_check(!port_in_isr());
    tovi_check(!port_irq_masked());
}

}  // namespace

extern "C" {

void tovi_init(void) {
    check_reset_context();
    tovi_thread_init();
    tovi_log_init();
    tovi_record_init();
}

void tovi_run(void) {
    check_reset_context();
    port_kernel_start();
}

void tovi_background(void) {
    tovi_thread_scrub();
}

}  // extern "C"
