#pragma once

// Start-up of the core runtime and the kernel, and the Init thread's
// background work.

#ifdef __cplusplus
extern "C" {
#endif

// Threads, log and records, in this order. Before the kernel starts, in
// thread context with interrupts enabled; anything else stops the system.
void tovi_init(void);

// Starts the kernel; same preconditions as tovi_init. Returns only if the
// kernel failed to start.
void tovi_run(void);

// The Init thread's endless work: freeing finished threads.
__attribute__((noreturn)) void tovi_background(void);

#ifdef __cplusplus
}
#endif
