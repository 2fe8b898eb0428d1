#pragma once

// The kernel port: everything the core runtime needs from the real-time
// kernel, and nothing else. Each target implements this header once: the
// board over its RTOS, the host build over host threads (targets/host/kernel).
//
// Conventions:
// - Time is counted in ticks of one millisecond; PORT_WAIT_FOREVER never times
//   out and 0 never blocks.
// - "ISR-safe" operations may be called from interrupt context and with
//   interrupts masked; every other operation may block and is for tasks only.
// - Handles are owned by the port; the caller deletes what it created.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PORT_WAIT_FOREVER 0xFFFFFFFFU
#define PORT_PRIORITY_MAX 31U
#define PORT_TASK_NAME_MAX 31U

// ---------------------------------------------------------------------------
// Tasks

typedef struct PortTask PortTask;
typedef void (*PortTaskEntry)(void* argument);

typedef struct {
    PortTaskEntry entry;
    void* argument;
    const char* name;    // copied, cut to PORT_TASK_NAME_MAX characters
    size_t stack_size;   // bytes
    void* stack_buffer;  // caller-owned stack memory of stack_size bytes
    uint8_t priority;    // 0 to PORT_PRIORITY_MAX, higher runs first
} PortTaskConfig;

// Kernel task states as the task monitor reports them.
typedef enum {
    PortTaskStateRunning = 0,
    PortTaskStateReady = 1,
    PortTaskStateBlocked = 2,
    PortTaskStateSuspended = 3,
    PortTaskStateDeleted = 4,
    PortTaskStateInvalid = 5,
} PortTaskState;

// Creates a task. Before the scheduler starts the task waits for it; after,
// it runs at once. The stack buffer is filled with 0xA5 so that the depth
// never reached can be measured.
PortTask* port_task_create(const PortTaskConfig* config);

// Deletes a task that suspended itself (port_task_suspend_self). Not for the
// calling task.
void port_task_delete(PortTask* task);

// Suspends the calling task until it is deleted. Returns only if the task is
// resumed, which the runtime treats as a fault.
void port_task_suspend_self(void);

// The calling task, or null outside any task (before the scheduler starts).
PortTask* port_task_current(void);

// The kernel's idle task.
PortTask* port_task_idle(void);

const char* port_task_get_name(const PortTask* task);
uint8_t port_task_get_priority(const PortTask* task);
void port_task_set_priority(PortTask* task, uint8_t priority);

// Two pointer slots per task: 0 is free for users, 1 holds the runtime's
// thread object.
#define PORT_TASK_LOCAL_SLOTS 2U
void* port_task_get_local(const PortTask* task, size_t slot);
void port_task_set_local(PortTask* task, size_t slot, void* value);

// Bytes of the task's stack that were never used.
size_t port_task_get_stack_free_min(const PortTask* task);

void port_task_yield(void);
void port_task_delay(uint32_t ticks);

// ---------------------------------------------------------------------------
// Task notifications: per-task 32-bit words, one per user so that thread
// flags and the event loop's wake-up never collide.

#define PORT_NOTIFY_THREAD_FLAGS 0U
#define PORT_NOTIFY_EVENT_LOOP 1U
#define PORT_NOTIFY_WORDS 2U

// ORs `bits` into the word and marks it pending; returns the value before.
// ISR-safe.
uint32_t port_task_notify_set_bits(PortTask* task, size_t word, uint32_t bits);

// Waits until the calling task's word is pending. `clear_on_entry` bits are
// cleared first when nothing is pending; on success the value is stored in
// `value` (may be null), then `clear_on_exit` bits are cleared and the
// pending mark is dropped. Returns false on timeout.
bool port_task_notify_wait(
    size_t word, uint32_t clear_on_entry, uint32_t clear_on_exit, uint32_t* value, uint32_t ticks);

// ---------------------------------------------------------------------------
// Scheduler, time and interrupt state

// Starts the scheduler with the idle and timer-service tasks. Never returns
// to the caller: from here on only tasks run.
void port_kernel_start(void);
bool port_kernel_is_running(void);

// Tick count since start, 32 bits, wraps. ISR-safe.
uint32_t port_tick_get(void);

// Interrupt context: the number of the interrupt being handled, or -1.
int32_t port_isr_number(void);
bool port_in_isr(void);
// Interrupts masked by the calling context (critical section or mask).
bool port_irq_masked(void);

// Masks interrupts; nests. The result is handed back to port_irq_restore.
uint32_t port_irq_mask(void);
void port_irq_restore(uint32_t state);

// The kernel's nesting critical section, for tasks.
void port_critical_enter(void);
void port_critical_exit(void);

// Keeps other tasks from running between suspend and resume; nests.
void port_scheduler_suspend(void);
void port_scheduler_resume(void);

// Asks for a context switch on return from the interrupt. ISR-safe.
void port_yield_from_isr(bool higher_priority_woken);

// ---------------------------------------------------------------------------
// Queues: fixed-size items copied by value.

typedef struct PortQueue PortQueue;
PortQueue* port_queue_create(size_t length, size_t item_size);
void port_queue_delete(PortQueue* queue);
// Blocking forms are for tasks; with 0 ticks they are ISR-safe.
bool port_queue_send(PortQueue* queue, const void* item, uint32_t ticks);
bool port_queue_receive(PortQueue* queue, void* item, uint32_t ticks);
size_t port_queue_count(const PortQueue* queue);   // ISR-safe
size_t port_queue_spaces(const PortQueue* queue);  // ISR-safe

// ---------------------------------------------------------------------------
// Mutexes with owner; recursive ones nest.

typedef struct PortMutex PortMutex;
PortMutex* port_mutex_create(bool recursive);
void port_mutex_delete(PortMutex* mutex);
bool port_mutex_take(PortMutex* mutex, uint32_t ticks);
// False when the caller does not hold the mutex.
bool port_mutex_give(PortMutex* mutex);
PortTask* port_mutex_get_owner(const PortMutex* mutex);  // ISR-safe

// ---------------------------------------------------------------------------
// Counting semaphores.

typedef struct PortSemaphore PortSemaphore;
PortSemaphore* port_semaphore_create(uint32_t max_count, uint32_t initial_count);
void port_semaphore_delete(PortSemaphore* semaphore);
// With 0 ticks ISR-safe.
bool port_semaphore_take(PortSemaphore* semaphore, uint32_t ticks);
// False when the count is at its maximum. ISR-safe.
bool port_semaphore_give(PortSemaphore* semaphore);
uint32_t port_semaphore_count(const PortSemaphore* semaphore);  // ISR-safe

// ---------------------------------------------------------------------------
// Event groups: 24 usable bits.

#define PORT_EVENT_GROUP_BITS 0x00FFFFFFU

typedef struct PortEventGroup PortEventGroup;
PortEventGroup* port_event_group_create(void);
void port_event_group_delete(PortEventGroup* group);
// Returns the bits after setting. Tasks only: interrupts defer the call
// to the timer-service task.
uint32_t port_event_group_set(PortEventGroup* group, uint32_t bits);
// Returns the bits before clearing.
uint32_t port_event_group_clear(PortEventGroup* group, uint32_t bits);
uint32_t port_event_group_get(const PortEventGroup* group);  // ISR-safe
// Waits until any (or, with `wait_all`, every) bit of `bits` is set; on
// success the waited bits are cleared when `clear` is true. Returns the bits
// seen when the wait ended, satisfied or not.
uint32_t port_event_group_wait(PortEventGroup* group,
                               uint32_t bits,
                               bool wait_all,
                               bool clear,
                               uint32_t ticks);

// ---------------------------------------------------------------------------
// Stream buffers: one writer and one reader at a time.

typedef struct PortStreamBuffer PortStreamBuffer;
PortStreamBuffer* port_stream_buffer_create(size_t size, size_t trigger_level);
void port_stream_buffer_delete(PortStreamBuffer* buffer);
// Writes what fits, waiting up to `ticks` for room for all of it; returns
// the bytes written. With 0 ticks ISR-safe.
size_t port_stream_buffer_send(PortStreamBuffer* buffer,
                               const void* data,
                               size_t length,
                               uint32_t ticks);
// Returns at once with what is there; when empty waits up to `ticks` for the
// trigger level. Returns the bytes read. With 0 ticks ISR-safe.
size_t port_stream_buffer_receive(PortStreamBuffer* buffer, void* data, size_t length, uint32_t ticks);
size_t port_stream_buffer_available(const PortStreamBuffer* buffer);  // ISR-safe
size_t port_stream_buffer_spaces(const PortStreamBuffer* buffer);     // ISR-safe

// ---------------------------------------------------------------------------
// Software timers and deferred calls, run by the timer-service task
// (priority 2). Commands are queued; a false result means the command queue
// was full.

typedef struct PortTimer PortTimer;
typedef void (*PortTimerCallback)(void* context);
typedef void (*PortPendedCall)(void* context, uint32_t argument);

#define PORT_TIMER_SERVICE_PRIORITY 2U

PortTimer* port_timer_create(PortTimerCallback callback, void* context, bool periodic);
// The timer is freed by the timer-service task once the command is handled.
bool port_timer_delete(PortTimer* timer);
bool port_timer_start(PortTimer* timer, uint32_t period_ticks);
bool port_timer_stop(PortTimer* timer);
bool port_timer_is_active(const PortTimer* timer);
// Runs `call` in the timer-service task after the commands queued before it.
// ISR-safe.
bool port_timer_pend_call(PortPendedCall call, void* context, uint32_t argument);

// ---------------------------------------------------------------------------
// Task monitor

typedef struct {
    const PortTask* task;
    char name[PORT_TASK_NAME_MAX + 1];
    uint8_t priority;
    PortTaskState state;
    uintptr_t stack_base;   // lowest stack address
    size_t stack_size;      // bytes
    size_t stack_free_min;  // bytes never used
    uint64_t runtime;       // run-time counter, microseconds
} PortTaskStatus;

size_t port_task_count(void);
// Fills up to `capacity` entries and the total run-time counter; returns the
// number of entries written.
size_t port_task_snapshot(PortTaskStatus* tasks, size_t capacity, uint64_t* total_runtime);

// ---------------------------------------------------------------------------
// Crash support

#define PORT_CRASH_REGISTERS 13U
// Saves the general registers and `return_address` as the last entry.
void port_crash_save_registers(uintptr_t registers[PORT_CRASH_REGISTERS], uintptr_t return_address);
// Stops the system for good after a crash report.
__attribute__((noreturn)) void port_halt(void);

#ifdef __cplusplus
}
#endif
