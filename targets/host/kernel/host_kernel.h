#pragma once

// Host-only controls of the host kernel, for the simulator and the tests.
// Firmware code never includes this header: it sees the kernel only through
// kernel_port.h.

#include <stdint.h>

#include "kernel_port.h"

#ifdef __cplusplus
extern "C" {
#endif

// Exit status of the process after a crash report (the host's stand-in for
// the halted processor).
#define HOST_CRASH_EXIT_STATUS 86

// Starts the scheduler like port_kernel_start but returns to the caller, for
// tests and benchmarks that go on in the host's main thread.
void host_kernel_start(void);

// Makes the calling host thread a kernel task, for a thread that the kernel
// did not create (a test's main thread). The task is never deleted.
PortTask* host_kernel_adopt_current_thread(const char* name, uint8_t priority);

// Marks the calling host thread as handling interrupt `number` until the
// matching exit. Interrupt handlers of the simulated hardware run between
// these calls; they exclude each other and masked sections, like on the
// processor.
void host_isr_enter(int32_t number);
void host_isr_exit(void);

// CPU time the task's host thread has used, in seconds (benchmarks).
double host_task_cpu_seconds(const PortTask* task);

// Speed of the tick against real time: 1 is real time, 100 makes a
// 20-minute interval last 12 seconds. Changing it keeps the tick continuous;
// waits already in progress keep the deadline they computed.
void host_clock_set_scale(double scale);
double host_clock_get_scale(void);

#ifdef __cplusplus
}

// RAII form of host_isr_enter/host_isr_exit.
class HostIsrScope {
public:
    explicit HostIsrScope(int32_t number) { host_isr_enter(number); }
    ~HostIsrScope() { host_isr_exit(); }
    HostIsrScope(const HostIsrScope&) = delete;
    HostIsrScope& operator=(const HostIsrScope&) = delete;
};
#endif
