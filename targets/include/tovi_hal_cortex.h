#pragma once

// Processor core helpers: the cycle counter, reset, and the start of another
// image.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A deadline on the cycle counter.
typedef struct {
    uint32_t start;  // counter value when it was set
    uint32_t value;  // length in cycles
} ToviHalCortexTimer;

typedef enum {
    ToviHalCortexJumpDFU = 0,    // the chip's built-in boot loader
    ToviHalCortexJumpSRAM = 1,   // the image at the start of RAM
    ToviHalCortexJumpFlash = 2,  // the image at the start of flash
} ToviHalCortexJumpType;

// Before the kernel: starts the cycle counter.
void tovi_hal_cortex_init_early(void);

// Waits `us` microseconds without the scheduler (the cycle counter).
void tovi_hal_cortex_delay_us(uint32_t us);

// Cycles per microsecond: 160. Interrupt-safe.
uint32_t tovi_hal_cortex_instructions_per_microsecond(void);

// A deadline `timeout_us` from now; at most 26 seconds (the counter's 32-bit
// range), a longer one stops the system. Interrupt-safe.
ToviHalCortexTimer tovi_hal_cortex_timer_get(uint32_t timeout_us);
// Whether the deadline has passed; correct across the counter's wrap.
// Interrupt-safe.
bool tovi_hal_cortex_timer_is_expired(ToviHalCortexTimer timer);

// Resets the processor. Never returns.
__attribute__((noreturn)) void tovi_hal_cortex_system_reset(void);

// Masks interrupts, stops the system tick, clears pending interrupts and
// starts the chosen image. Stops the system with "Jump failed" if the image
// does not take over. Never returns.
__attribute__((noreturn)) void tovi_hal_cortex_jump(ToviHalCortexJumpType type);

#ifdef __cplusplus
}
#endif
