// The host's stand-in for halting the processor after a crash report.

#include <ucontext.h>
#include <unistd.h>

#include "host_kernel.h"
#include "host_kernel_internal.h"

extern "C" {

void port_crash_save_registers(uintptr_t registers[PORT_CRASH_REGISTERS],
                               uintptr_t return_address) {
    // The first twelve general registers of the host, in the machine's own
    // order; a debugger of the host build reads them like r0 to r11.
    ucontext_t context;
    getcontext(&context);
    for(size_t i = 0; i + 1 < PORT_CRASH_REGISTERS; i++) {
#if defined(__x86_64__)
        registers[i] = static_cast<uintptr_t>(context.uc_mcontext.gregs[i]);
#elif defined(__aarch64__)
        registers[i] = static_cast<uintptr_t>(context.uc_mcontext.regs[i]);
#else
        registers[i] = 0;
#endif
    }
    registers[PORT_CRASH_REGISTERS - 1] = return_address;
}

void port_halt(void) {
    // Interrupts stay masked for good: no handler of the simulated hardware
    // starts again. Then the whole process ends; the report was written
    // before, straight to the outputs, so nothing is lost with the threads.
    // try_lock: the crash may come from inside a handler that holds it.
    (void)host::interrupt_lock().try_lock();
    _exit(HOST_CRASH_EXIT_STATUS);
}

}  // extern "C"
