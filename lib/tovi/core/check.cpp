/*
 * Builds the crash report behind tovi_check, tovi_assert and tovi_crash, then halts. tovi_crash
 * masks interrupts, saves the registers and turns the small message codes into text. It then
 * prints the origin, registers, stack and heap figures through crash_puts, calls the replaceable
 * tovi_crash_handler, enables debug and halts.
 */
#include "tovi/core/check.h"

#include <cstring>

#include "kernel_port.h"
#include "log_i.h"
#include "print/print.h"
#include "tovi/core/memmgr.h"
#include "tovi/core/thread.h"
#include "tovi_hal_debug.h"
#include "tovi_hal_interrupt.h"

extern "C" {
const char* __tovi_check_message = nullptr;
uintptr_t __tovi_check_registers[13] = {};
}

namespace {

void crash_puts(const char* text) {
    tovi_log_crash_tx(reinterpret_cast<const uint8_t*>(text), strlen(text));
}

void crash_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into a 96-byte stack buffer, so each formatted piece of the report must fit in it.
void crash_printf(const char* format, ...) {
    // A fixed buffer: the crash path must not allocate.
    char text[96];
    va_list args;
    va_start(args, format);
    print_vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    crash_puts(text);
}

// Pointer values 0, 1 and 2 are the TOVI_CHECK_MESSAGE codes; any other value is used as the text
// itself.
const char* message_text(const char* message) {
    switch(reinterpret_cast<uintptr_t>(message)) {
    case 0:
        return "Fatal Error";
    case 1:
        return "tovi_assert failed";
    case 2:
        return "tovi_check failed";
    default:
        return message;
    }
}

// A non-negative ISR number means an interrupt, shown by name when the HAL has one. Otherwise the
// current task is shown, or main when there is no current task.
void print_origin() {
    int32_t isr = port_isr_number();
    if(isr >= 0) {
        const char* name = tovi_hal_interrupt_get_name(static_cast<uint32_t>(isr));
        if(name) {
            crash_printf("[ISR %s] ", name);
        } else {
            crash_printf("[ISR %ld] ", static_cast<long>(isr));
        }
    } else if(PortTask* task = port_task_current()) {
        crash_printf("[%s] ", port_task_get_name(task));
    } else {
        crash_puts("[main] ");
    }
}

}  // namespace

extern "C" {

__attribute__((weak)) void tovi_crash_handler(void) {
    crash_puts("No additional crash handler defined.\r\n");
}

void tovi_crash(const char* message) {
    (void)port_irq_mask();
    // The return address goes along with the registers; the report prints index 12 as lr and
    // indexes 0 to 11 as r0 to r11.
    port_crash_save_registers(__tovi_check_registers,
                              reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    message = message_text(message);
    __tovi_check_message = message;

    crash_puts("\r\n\x1b[0;31m[CRASH]");
    print_origin();
    crash_puts(message);
    for(size_t i = 0; i < 12; i++) {
        crash_printf("\r\n\tr%zu : %lx", i, static_cast<unsigned long>(__tovi_check_registers[i]));
    }
    crash_printf("\r\n\tlr : %lx", static_cast<unsigned long>(__tovi_check_registers[12]));
    // The watermark belongs to a task, so it is skipped inside an interrupt.
    if(!port_in_isr()) {
        crash_printf("\r\n\tstack watermark: %lu",
                     static_cast<unsigned long>(tovi_thread_get_stack_space(port_task_current())));
    }
    crash_printf("\r\n\t     heap total: %zu", memmgr_get_total_heap());
    crash_printf("\r\n\t      heap free: %zu", memmgr_get_free_heap());
    crash_printf("\r\n\t heap watermark: %zu\r\n\n", memmgr_get_minimum_free_heap());
    tovi_crash_handler();
    crash_puts("\r\nSystem halted. Connect debugger for more info\r\n");
    crash_puts("\x1b[0m\r\n");
    tovi_hal_debug_enable();
    port_halt();
}

}  // extern "C"
