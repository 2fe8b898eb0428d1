#pragma once

// ToviThread: the one way code in this system gets a thread. It adds to the
// kernel task a life-cycle with observable states, a return code, the
// hand-over of finished threads to the scrubber, per-thread standard output
// and input, stop requests (signals), an application id and thread flags.
//
// Misuse (null object, a setter outside Stopped, bad sizes or priorities,
// freeing a running thread or a service, joining oneself) stops the system.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tovi/core/base.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ToviThread ToviThread;

// Opaque handle of a kernel task, also of tasks without a ToviThread.
typedef void* ToviThreadId;

typedef enum {
    ToviThreadStateStopped = 0,
    ToviThreadStateStopping = 1,
    ToviThreadStateStarting = 2,
    ToviThreadStateRunning = 3,
} ToviThreadState;

typedef enum {
    ToviThreadPriorityIdle = 0,
    ToviThreadPriorityInit = 4,
    ToviThreadPriorityLowest = 14,
    ToviThreadPriorityLow = 15,
    ToviThreadPriorityNormal = 16,
    ToviThreadPriorityHigh = 17,
    ToviThreadPriorityHighest = 18,
    ToviThreadPriorityIsr = 31,
} ToviThreadPriority;

#define TOVI_THREAD_PRIORITY_MAX 31U
#define TOVI_THREAD_STACK_SIZE_MAX 0x3FFFCU

typedef enum {
    ToviSignalExit = 0,      // please stop
    ToviSignalCustom = 100,  // first application-defined signal
} ToviSignal;

typedef int32_t (*ToviThreadCallback)(void* context);
typedef void (*ToviThreadStateCallback)(ToviThread* thread, ToviThreadState state, void* context);
typedef bool (*ToviThreadSignalCallback)(uint32_t signal, void* arg, void* context);
typedef void (*ToviThreadStdoutWriteCallback)(const char* data, size_t size, void* context);
typedef size_t (*ToviThreadStdinReadCallback)(char* buffer,
                                              size_t size,
                                              ToviWait timeout,
                                              void* context);

// Sets up the finished-thread queue; once, at core start-up.
void tovi_thread_init(void);

// Creation and configuration. Every setter but the signal callback needs
// state Stopped.
ToviThread* tovi_thread_alloc(void);
ToviThread* tovi_thread_alloc_ex(const char* name,
                                 uint32_t stack_size,
                                 ToviThreadCallback callback,
                                 void* context);
// Object and stack from the memory pool, never returned; the thread must
// never end.
ToviThread* tovi_thread_alloc_service(const char* name,
                                      uint32_t stack_size,
                                      ToviThreadCallback callback,
                                      void* context);
// Only for non-service threads in state Stopped.
void tovi_thread_free(ToviThread* thread);

void tovi_thread_set_name(ToviThread* thread, const char* name);
void tovi_thread_set_appid(ToviThread* thread, const char* appid);
// Non-zero, at most TOVI_THREAD_STACK_SIZE_MAX, a multiple of 4; not for
// services. The stack is allocated here, not at start.
void tovi_thread_set_stack_size(ToviThread* thread, size_t stack_size);
void tovi_thread_set_callback(ToviThread* thread, ToviThreadCallback callback);
void tovi_thread_set_context(ToviThread* thread, void* context);
void tovi_thread_set_priority(ToviThread* thread, ToviThreadPriority priority);
void tovi_thread_set_state_callback(ToviThread* thread, ToviThreadStateCallback callback);
void tovi_thread_set_state_context(ToviThread* thread, void* context);
// Changes the calling thread's running priority.
void tovi_thread_set_current_priority(ToviThreadPriority priority);
// While Stopped, or by the thread itself while it runs.
void tovi_thread_set_signal_callback(ToviThread* thread,
                                     ToviThreadSignalCallback callback,
                                     void* context);
ToviThreadSignalCallback tovi_thread_get_signal_callback(const ToviThread* thread);
void tovi_thread_enable_heap_trace(ToviThread* thread);
void tovi_thread_disable_heap_trace(ToviThread* thread);

// Running. Start needs a body, a stack size and state Stopped; the state
// callback sees Starting in the caller, Running and Stopping in the thread and
// Stopped in the scrubber.
void tovi_thread_start(ToviThread* thread);
// Waits until the thread is Stopped; returns true. Not for services or the
// calling thread itself.
bool tovi_thread_join(ToviThread* thread);
ToviThreadState tovi_thread_get_state(const ToviThread* thread);
// The body's result; only in state Stopped.
int32_t tovi_thread_get_return_code(const ToviThread* thread);
// Memory the thread still held when it ended (only with heap tracing).
size_t tovi_thread_get_heap_size(const ToviThread* thread);
ToviThreadId tovi_thread_get_id(const ToviThread* thread);
ToviThreadId tovi_thread_get_current_id(void);
// The calling thread's ToviThread; null for tasks that have none.
ToviThread* tovi_thread_get_current(void);
void tovi_thread_yield(void);

// The kernel's copy of the task name (at most 31 characters).
const char* tovi_thread_get_name(ToviThreadId thread_id);
// "system" for null ids, tasks without a ToviThread and interrupt context.
const char* tovi_thread_get_appid(ToviThreadId thread_id);
// Stack bytes never used; 0 in interrupt context or for a null id.
uint32_t tovi_thread_get_stack_space(ToviThreadId thread_id);

// Calls the thread's signal callback in the caller's thread; false when none.
bool tovi_thread_signal(const ToviThread* thread, uint32_t signal, void* arg);

// Thread flags. Set ORs `flags` in and returns the flags after the change
// (interrupt-safe). Wait returns the flags seen, or an error value (bit 31).
uint32_t tovi_thread_flags_set(ToviThreadId thread_id, uint32_t flags);
uint32_t tovi_thread_flags_wait(uint32_t flags, uint32_t options, ToviWait timeout);

// Task-local pointer for users; only index 0.
void* tovi_thread_local_storage_pointer_get(size_t index);
void tovi_thread_local_storage_pointer_set(size_t index, void* value);

// Standard streams of the calling thread. Output is line-buffered: a write
// that ends in "\n" reaches the sink together with what was buffered, in one
// call; other bytes wait for a newline, a flush or the thread's end. The
// default sink is the log output, raw.
void tovi_thread_set_stdout_callback(ToviThreadStdoutWriteCallback callback, void* context);
void tovi_thread_stdout_write(const char* data, size_t size);
void tovi_thread_stdout_flush(void);
void tovi_thread_set_stdin_callback(ToviThreadStdinReadCallback callback, void* context);
// Bytes given back with tovi_thread_stdin_unread come first.
size_t tovi_thread_stdin_read(char* buffer, size_t size, ToviWait timeout);
void tovi_thread_stdin_unread(const char* data, size_t size);

// The finished-thread scrubber: the Init thread's endless loop.
__attribute__((noreturn)) void tovi_thread_scrub(void);

#ifdef __cplusplus
}
#endif
