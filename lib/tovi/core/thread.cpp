/*
 * Wraps a kernel task in a ToviThread that is configured while Stopped, started into Starting, and
 * run by thread_body. thread_body stores the ToviThread in a task-local slot, runs the callback,
 * flushes pending stdout, moves to Stopping, and queues itself. The scrubber loop takes the thread
 * from that queue, deletes its task and only then reports Stopped, which join polls for. Each
 * thread also has a line-buffered stdout, a stdin with a give-back buffer, and a signal callback
 * guarded by a recursive mutex. Thread flags live in the task's notification bits.
 */
#include "tovi/core/thread.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "kernel_port.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi/core/memmgr.h"
#include "tovi/core/memmgr_heap.h"
#include "tovi/core/mutex.h"
#include "tovi/core/string.h"
#include "tovi_hal_memory.h"

#define TAG "ToviThread"

namespace {

// Slot of the kernel task that holds its ToviThread.
constexpr size_t kThreadSlot = 1;
// The only slot reachable through the local storage pointer functions; kThreadSlot stays reserved
// for the ToviThread.
constexpr size_t kUserSlot = 0;
// Up to 8 ending threads can wait for the scrubber; a ninth blocks in its send until one is taken.
constexpr size_t kFinishedQueueLength = 8;
// Lets other threads release what they hold for an ending traced thread.
constexpr uint32_t kHeapTraceSettleMs = 33;

// With no write_callback, flushed output goes raw to the log.
struct ToviThreadStdout {
    ToviThreadStdoutWriteCallback write_callback;
    ToviString* buffer;  // the pending line
    void* context;
};

struct ToviThreadStdin {
    ToviThreadStdinReadCallback read_callback;
    ToviString* unread_buffer;  // given back for re-reading; read first
    void* context;
};

// Created once by tovi_thread_init. thread_body sends ending threads to it and tovi_thread_scrub
// receives them, so it must exist before any thread ends.
PortQueue* g_finished_threads = nullptr;
// The thread whose Stopped callback the scrubber is running. A join waits for
// that callback too, so the callback's context may go away after a join; the
// scrubber never touches the thread itself once it is Stopped.
std::atomic<const ToviThread*> g_scrubbing{nullptr};

}  // namespace

struct ToviThread {
    // Atomic because thread_body and tovi_thread_start both store it while other threads read it
    // through tovi_thread_get_id. The scrubber clears it.
    std::atomic<PortTask*> container;
    uint8_t* stack_buffer;
    std::atomic<ToviThreadState> state;
    // Meaningful only once Stopped; tovi_thread_get_return_code checks that.
    int32_t ret;
    ToviThreadCallback callback;
    void* context;
    ToviThreadStateCallback state_callback;
    void* state_context;
    // The pair is changed by the thread and called by others: both under
    // the mutex, so a caller never sees half a change nor a callback whose
    // context is being taken down.
    ToviMutex* signal_mutex;
    ToviThreadSignalCallback signal_callback;
    void* signal_context;
    char* name;
    char* appid;
    ToviThreadPriority priority;
    size_t stack_size;
    // Set only by finish_heap_trace: bytes still held when a traced thread ended.
    size_t heap_size;
    ToviThreadStdout output;
    ToviThreadStdin input;
    // Service threads come from the pool and may not be freed, joined, resized or returned from.
    bool is_service;
    bool heap_trace_enabled;
};

namespace {

// Null stays null, so a name or appid can be cleared.
char* copy_text(const char* text) {
    return text ? strdup(text) : nullptr;
}

void check_stopped(const ToviThread* thread) {
    tovi_check(thread);
    tovi_check(thread->state == ToviThreadStateStopped);
}

void set_state(ToviThread* thread, ToviThreadState state) {
    // Read the callback before the state changes: once a thread reads
    // Stopped, its owner may free it while the scrubber is still here.
    ToviThreadStateCallback callback = thread->state_callback;
    void* context = thread->state_context;
    thread->state = state;
    if(callback) callback(thread, state, context);
}

// appid is "driver" before the kernel runs, otherwise the parent's appid, otherwise "unknown".
// With track mode Tree, only threads created by a traced thread are traced.
void init_defaults(ToviThread* thread) {
    thread->output.buffer = tovi_string_alloc();
    thread->input.unread_buffer = tovi_string_alloc();
    thread->priority = ToviThreadPriorityNormal;
    thread->signal_mutex = tovi_mutex_alloc(ToviMutexTypeRecursive);

    // The calling thread, null when called from a task without a ToviThread.
    ToviThread* parent = tovi_thread_get_current();
    if(!tovi_kernel_is_running()) {
        thread->appid = strdup("driver");
    } else if(parent && parent->appid) {
        thread->appid = strdup(parent->appid);
    } else {
        thread->appid = strdup("unknown");
    }

    switch(tovi_hal_memory_get_heap_track_mode()) {
    case ToviHalMemoryHeapTrackModeAll:
        thread->heap_trace_enabled = true;
        break;
    case ToviHalMemoryHeapTrackModeTree:
        thread->heap_trace_enabled = parent && parent->heap_trace_enabled;
        break;
    default:
        thread->heap_trace_enabled = false;
        break;
    }
}

// Before the kernel runs there is one thread of control and nothing to
// exclude.
class SignalHold {
public:
    // The mutex is recursive, so a signal callback may read or change its own thread's signal
    // callback without deadlocking.
    explicit SignalHold(const ToviThread* thread)
        : mutex_(tovi_kernel_is_running() ? thread->signal_mutex : nullptr) {
        if(mutex_) tovi_check(tovi_mutex_acquire(mutex_, ToviWaitForever) == ToviStatusOk);
    }
    ~SignalHold() {
        if(mutex_) tovi_check(tovi_mutex_release(mutex_) == ToviStatusOk);
    }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    ToviMutex* mutex_;
};

void stdout_sink(ToviThread* thread, const char* data, size_t size) {
    if(thread->output.write_callback) {
        thread->output.write_callback(data, size, thread->output.context);
    } else {
        tovi_log_tx(reinterpret_cast<const uint8_t*>(data), size);
    }
}

// An empty buffer sends nothing. Resetting keeps the buffer's capacity for the next line.
void stdout_flush(ToviThread* thread) {
    ToviString* buffer = thread->output.buffer;
    if(tovi_string_empty(buffer)) return;
    stdout_sink(thread, tovi_string_get_cstr(buffer), tovi_string_size(buffer));
    tovi_string_reset(buffer);
}

// After the wait, any bytes still held count as a leak and are logged as an error; for example, 48
// held bytes gives "Name allocation balance: 48" at error level.
void finish_heap_trace(ToviThread* thread, ToviThreadId id) {
    tovi_delay_ms(kHeapTraceSettleMs);
    size_t held = memmgr_heap_get_thread_memory(id);
    thread->heap_size = held;
    const char* name = thread->name ? thread->name : "Thread";
    tovi_log_print_format(held ? ToviLogLevelError : ToviLogLevelInfo, TAG,
                          "%s allocation balance: %zu", name, held);
    memmgr_heap_disable_thread_trace(id);
}

// Entry of every ToviThread's kernel task.
void thread_body(void* context) {
    auto* thread = static_cast<ToviThread*>(context);
    PortTask* task = port_task_current();
    // Stored here too: the task may end before its creator stores it.
    thread->container = task;
    // A task that already holds a ToviThread stops the system.
    tovi_check(port_task_get_local(task, kThreadSlot) == nullptr);
    port_task_set_local(task, kThreadSlot, thread);

    tovi_check(thread->state == ToviThreadStateStarting);
    set_state(thread, ToviThreadStateRunning);

    // Tracing starts only after Running, so it counts what the callback allocates.
    if(thread->heap_trace_enabled) memmgr_heap_enable_thread_trace(task);

    thread->ret = thread->callback(thread->context);

    if(thread->is_service) tovi_crash("Service threads MUST NOT return");

    if(thread->heap_trace_enabled) finish_heap_trace(thread, task);

    tovi_check(thread->state == ToviThreadStateRunning);
    // The pending partial line is written while the thread still owns its buffer. After Stopping,
    // its owner may soon free it.
    stdout_flush(thread);
    set_state(thread, ToviThreadStateStopping);

    // The scrubber deletes this task and only then reports Stopped, so the
    // owner never frees a thread whose task still runs.
    tovi_check(port_queue_send(g_finished_threads, &thread, PORT_WAIT_FOREVER));
    // Suspended until the scrubber deletes the task; the crash below marks a resume that must not
    // happen.
    port_task_suspend_self();
    tovi_crash("You are doing it wrong");
}

}  // namespace

extern "C" {

// Must run once, before tovi_thread_scrub or any thread ends; a second call stops the system.
void tovi_thread_init(void) {
    tovi_check(!g_finished_threads);
    g_finished_threads = port_queue_create(kFinishedQueueLength, sizeof(ToviThread*));
}

// Heap-allocated; pair with tovi_thread_free once Stopped.
ToviThread* tovi_thread_alloc(void) {
    auto* thread = static_cast<ToviThread*>(malloc(sizeof(ToviThread)));
    init_defaults(thread);
    return thread;
}

ToviThread* tovi_thread_alloc_ex(const char* name,
                                 uint32_t stack_size,
                                 ToviThreadCallback callback,
                                 void* context) {
    ToviThread* thread = tovi_thread_alloc();
    tovi_thread_set_name(thread, name);
    tovi_thread_set_stack_size(thread, stack_size);
    tovi_thread_set_callback(thread, callback);
    tovi_thread_set_context(thread, context);
    return thread;
}

ToviThread* tovi_thread_alloc_service(const char* name,
                                      uint32_t stack_size,
                                      ToviThreadCallback callback,
                                      void* context) {
    // Same stack rules as tovi_thread_set_stack_size: 1024 passes, 1022 fails the multiple-of-4
    // check.
    tovi_check(stack_size > 0 && stack_size <= TOVI_THREAD_STACK_SIZE_MAX && stack_size % 4 == 0);
    auto* thread = static_cast<ToviThread*>(memmgr_alloc_from_pool(sizeof(ToviThread)));
    init_defaults(thread);
    tovi_thread_set_name(thread, name);
    thread->stack_buffer = static_cast<uint8_t*>(memmgr_alloc_from_pool(stack_size));
    thread->stack_size = stack_size;
    thread->callback = callback;
    thread->context = context;
    thread->is_service = true;
    return thread;
}

// Only a Stopped, non-service thread; frees every buffer it owns, including the stack.
void tovi_thread_free(ToviThread* thread) {
    check_stopped(thread);
    tovi_check(!thread->is_service);
    free(thread->name);
    free(thread->appid);
    free(thread->stack_buffer);
    tovi_string_free(thread->output.buffer);
    tovi_string_free(thread->input.unread_buffer);
    tovi_mutex_free(thread->signal_mutex);
    free(thread);
}

void tovi_thread_set_name(ToviThread* thread, const char* name) {
    check_stopped(thread);
    free(thread->name);
    thread->name = copy_text(name);
}

void tovi_thread_set_appid(ToviThread* thread, const char* appid) {
    check_stopped(thread);
    free(thread->appid);
    thread->appid = copy_text(appid);
}

void tovi_thread_set_stack_size(ToviThread* thread, size_t stack_size) {
    check_stopped(thread);
    tovi_check(stack_size > 0);
    tovi_check(stack_size <= TOVI_THREAD_STACK_SIZE_MAX);
    tovi_check(stack_size % 4 == 0);
    tovi_check(!thread->is_service);
    // The previous stack is replaced, never resized.
    free(thread->stack_buffer);
    thread->stack_buffer = static_cast<uint8_t*>(malloc(stack_size));
    thread->stack_size = stack_size;
}

void tovi_thread_set_callback(ToviThread* thread, ToviThreadCallback callback) {
    check_stopped(thread);
    thread->callback = callback;
}

void tovi_thread_set_context(ToviThread* thread, void* context) {
    check_stopped(thread);
    thread->context = context;
}

void tovi_thread_set_priority(ToviThread* thread, ToviThreadPriority priority) {
    check_stopped(thread);
    tovi_check(static_cast<uint32_t>(priority) <= TOVI_THREAD_PRIORITY_MAX);
    thread->priority = priority;
}

void tovi_thread_set_state_callback(ToviThread* thread, ToviThreadStateCallback callback) {
    check_stopped(thread);
    thread->state_callback = callback;
}

void tovi_thread_set_state_context(ToviThread* thread, void* context) {
    check_stopped(thread);
    thread->state_context = context;
}

// Changes only the running task. The stored priority is untouched and applies again at the next
// start.
void tovi_thread_set_current_priority(ToviThreadPriority priority) {
    tovi_check(static_cast<uint32_t>(priority) <= TOVI_THREAD_PRIORITY_MAX);
    PortTask* task = port_task_current();
    tovi_check(task);
    port_task_set_priority(task, static_cast<uint8_t>(priority));
}

void tovi_thread_set_signal_callback(ToviThread* thread,
                                     ToviThreadSignalCallback callback,
                                     void* context) {
    tovi_check(thread);
    // Only while Stopped or from the thread itself; other threads may only call or read the pair.
    tovi_check(thread->state == ToviThreadStateStopped || thread == tovi_thread_get_current());
    SignalHold hold(thread);
    thread->signal_callback = callback;
    thread->signal_context = context;
}

ToviThreadSignalCallback tovi_thread_get_signal_callback(const ToviThread* thread) {
    tovi_check(thread);
    SignalHold hold(thread);
    return thread->signal_callback;
}

void tovi_thread_enable_heap_trace(ToviThread* thread) {
    check_stopped(thread);
    thread->heap_trace_enabled = true;
}

void tovi_thread_disable_heap_trace(ToviThread* thread) {
    check_stopped(thread);
    thread->heap_trace_enabled = false;
}

void tovi_thread_start(ToviThread* thread) {
    check_stopped(thread);
    tovi_check(thread->callback);
    tovi_check(thread->stack_size > 0);
    // Starting is set before the task exists, because thread_body checks for it as soon as it
    // runs.
    set_state(thread, ToviThreadStateStarting);

    PortTaskConfig config{};
    config.entry = thread_body;
    config.argument = thread;
    config.name = thread->name;
    config.stack_size = thread->stack_size;
    config.stack_buffer = thread->stack_buffer;
    config.priority = static_cast<uint8_t>(thread->priority);
    thread->container = port_task_create(&config);
}

bool tovi_thread_join(ToviThread* thread) {
    tovi_check(thread);
    tovi_check(!thread->is_service);
    tovi_check(thread != tovi_thread_get_current());
    // Polls every 2 ticks until the thread is Stopped and the scrubber has returned from its
    // Stopped callback; then it always returns true.
    while(thread->state != ToviThreadStateStopped || g_scrubbing == thread)
        tovi_delay_tick(2);
    return true;
}

ToviThreadState tovi_thread_get_state(const ToviThread* thread) {
    tovi_check(thread);
    return thread->state;
}

int32_t tovi_thread_get_return_code(const ToviThread* thread) {
    check_stopped(thread);
    return thread->ret;
}

size_t tovi_thread_get_heap_size(const ToviThread* thread) {
    tovi_check(thread);
    return thread->heap_size;
}

ToviThreadId tovi_thread_get_id(const ToviThread* thread) {
    tovi_check(thread);
    // The kernel task pointer, null once the scrubber has deleted the task.
    return thread->container.load();
}

ToviThreadId tovi_thread_get_current_id(void) {
    return port_task_current();
}

ToviThread* tovi_thread_get_current(void) {
    PortTask* task = port_task_current();
    // Null outside a task or for a task that has no ToviThread.
    return task ? static_cast<ToviThread*>(port_task_get_local(task, kThreadSlot)) : nullptr;
}

void tovi_thread_yield(void) {
    tovi_check(!tovi_kernel_is_irq_or_masked());
    port_task_yield();
}

const char* tovi_thread_get_name(ToviThreadId thread_id) {
    tovi_check(thread_id);
    return port_task_get_name(static_cast<PortTask*>(thread_id));
}

const char* tovi_thread_get_appid(ToviThreadId thread_id) {
    // Interrupts, masked contexts, null ids and tasks without a ToviThread or appid all report
    // "system".
    if(!thread_id || tovi_kernel_is_irq_or_masked()) return "system";
    auto* thread = static_cast<ToviThread*>(
        port_task_get_local(static_cast<PortTask*>(thread_id), kThreadSlot));
    if(!thread || !thread->appid) return "system";
    return thread->appid;
}

uint32_t tovi_thread_get_stack_space(ToviThreadId thread_id) {
    if(!thread_id || port_in_isr()) return 0;
    return static_cast<uint32_t>(port_task_get_stack_free_min(static_cast<PortTask*>(thread_id)));
}

bool tovi_thread_signal(const ToviThread* thread, uint32_t signal, void* arg) {
    tovi_check(thread);
    SignalHold hold(thread);
    // Without a callback the signal is refused with false; otherwise the callback's answer is
    // returned under the hold.
    if(!thread->signal_callback) return false;
    return thread->signal_callback(signal, arg, thread->signal_context);
}

uint32_t tovi_thread_flags_set(ToviThreadId thread_id, uint32_t flags) {
    // A flag set that includes the error bit is refused. The result is the previous bits or'd with
    // the new ones: previous 0x1, set 0x4, returns 0x5.
    if(!thread_id || (flags & ToviFlagError)) return ToviFlagErrorParameter;
    auto* task = static_cast<PortTask*>(thread_id);
    uint32_t previous = port_task_notify_set_bits(task, PORT_NOTIFY_THREAD_FLAGS, flags);
    if(tovi_kernel_is_irq_or_masked()) port_yield_from_isr(true);
    return previous | flags;
}

uint32_t tovi_thread_flags_wait(uint32_t flags, uint32_t options, ToviWait timeout) {
    if(tovi_kernel_is_irq_or_masked()) return ToviFlagErrorISR;
    if(flags & ToviFlagError) return ToviFlagErrorParameter;

    // Requested bits are cleared as they are taken unless NoClear is given.
    uint32_t clear = (options & ToviFlagNoClear) ? 0 : flags;
    uint32_t result = 0;
    uint32_t remaining = timeout;
    uint32_t start = tovi_get_tick();
    // A failed wait gives back the requested flags it took on the way: a
    // WaitAll that saw only some of them must not lose those.
    auto fail = [&](uint32_t error) {
        uint32_t taken = result & clear;
        if(taken) port_task_notify_set_bits(port_task_current(), PORT_NOTIFY_THREAD_FLAGS, taken);
        return error;
    };
    for(;;) {
        uint32_t received = 0;
        if(!port_task_notify_wait(PORT_NOTIFY_THREAD_FLAGS, 0, clear, &received, remaining)) {
            // A zero timeout reports Resource; a wait that runs out reports Timeout.
            return fail(timeout == 0 ? ToviFlagErrorResource : ToviFlagErrorTimeout);
        }
        // Bits accumulate across wakes. For WaitAll on 0x3, a wake with 0x1 leaves the mask
        // unsatisfied and the wait continues; a later 0x2 makes 0x3 and returns.
        result = (result & flags) | received;
        bool satisfied =
            (options & ToviFlagWaitAll) ? (result & flags) == flags : (result & flags) != 0;
        if(satisfied) return result;
        if(timeout == 0) return fail(ToviFlagErrorResource);
        if(timeout != ToviWaitForever) {
            // What is left is recomputed from the start tick: for a timeout of 100 with 30 ticks
            // gone, the next wait is 70.
            uint32_t elapsed = tovi_get_tick() - start;
            remaining = elapsed >= timeout ? 0 : timeout - elapsed;
        }
    }
}

void* tovi_thread_local_storage_pointer_get(size_t index) {
    // Only index 0 is allowed; any other stops the system.
    tovi_check(index == kUserSlot);
    PortTask* task = port_task_current();
    tovi_check(task);
    return port_task_get_local(task, kUserSlot);
}

void tovi_thread_local_storage_pointer_set(size_t index, void* value) {
    tovi_check(index == kUserSlot);
    PortTask* task = port_task_current();
    tovi_check(task);
    port_task_set_local(task, kUserSlot, value);
}

void tovi_thread_set_stdout_callback(ToviThreadStdoutWriteCallback callback, void* context) {
    ToviThread* thread = tovi_thread_get_current();
    tovi_check(thread);
    // The pending line goes to the old destination before the switch.
    stdout_flush(thread);
    thread->output.write_callback = callback;
    thread->output.context = context;
}

void tovi_thread_stdout_write(const char* data, size_t size) {
    ToviThread* thread = tovi_thread_get_current();
    if(!thread) {
        // Tasks without a ToviThread have no line buffer: raw to the log.
        if(data && size) tovi_log_tx(reinterpret_cast<const uint8_t*>(data), size);
        return;
    }
    // A null or empty write acts as a flush.
    if(!data || size == 0) {
        stdout_flush(thread);
        return;
    }
    ToviString* buffer = thread->output.buffer;
    // Text ending in a newline goes out in one write. With nothing pending it is sent directly;
    // otherwise it is appended to the pending text ("ab" then "c\n" gives one write of "abc\n").
    if(data[size - 1] == '\n') {
        if(tovi_string_empty(buffer)) {
            stdout_sink(thread, data, size);
        } else {
            // One write for the whole line, as a line-buffered stream does.
            for(size_t i = 0; i < size; i++)
                tovi_string_push_back(buffer, data[i]);
            stdout_flush(thread);
        }
        return;
    }
    // Otherwise each newline inside the text flushes up to and including it, and the rest stays
    // pending.
    for(size_t i = 0; i < size; i++) {
        tovi_string_push_back(buffer, data[i]);
        if(data[i] == '\n') stdout_flush(thread);
    }
}

void tovi_thread_stdout_flush(void) {
    ToviThread* thread = tovi_thread_get_current();
    if(thread) stdout_flush(thread);
}

void tovi_thread_set_stdin_callback(ToviThreadStdinReadCallback callback, void* context) {
    ToviThread* thread = tovi_thread_get_current();
    tovi_check(thread);
    thread->input.read_callback = callback;
    thread->input.context = context;
}

size_t tovi_thread_stdin_read(char* buffer, size_t size, ToviWait timeout) {
    ToviThread* thread = tovi_thread_get_current();
    tovi_check(thread);
    ToviString* unread = thread->input.unread_buffer;
    size_t taken = std::min(size, tovi_string_size(unread));
    size_t delivered = 0;
    // Given-back bytes come first, and the callback fills only the rest. For 2 given-back bytes
    // and size 5, the callback is asked for 3 bytes at offset 2. Without a callback, only
    // given-back bytes are returned.
    if(thread->input.read_callback && size > taken) {
        delivered = thread->input.read_callback(buffer + taken, size - taken, timeout,
                                                thread->input.context);
    }
    if(taken > 0) {
        std::memcpy(buffer, tovi_string_get_cstr(unread), taken);
        // Drops the bytes just delivered, so they are read only once.
        tovi_string_right(unread, taken);
    }
    return taken + delivered;
}

void tovi_thread_stdin_unread(const char* data, size_t size) {
    ToviThread* thread = tovi_thread_get_current();
    tovi_check(thread);
    tovi_check(data || size == 0);
    ToviString* unread = thread->input.unread_buffer;
    // Appended at the end, so bytes given back are read in the order they were given back, before
    // anything from the callback.
    for(size_t i = 0; i < size; i++)
        tovi_string_push_back(unread, data[i]);
}

// Never returns; the task that calls it becomes the scrubber for every ending thread.
void tovi_thread_scrub(void) {
    tovi_check(g_finished_threads);
    for(;;) {
        ToviThread* thread = nullptr;
        tovi_check(port_queue_receive(g_finished_threads, &thread, PORT_WAIT_FOREVER));
        PortTask* task = thread->container;
        tovi_check(port_task_get_local(task, kThreadSlot) == thread);
        // The slot is cleared before deletion, so the thread is no longer found from its task.
        port_task_set_local(task, kThreadSlot, nullptr);
        port_task_delete(task);
        thread->container = nullptr;
        // Marks the thread while its Stopped callback runs, so join keeps waiting until that
        // callback has returned.
        g_scrubbing = thread;
        set_state(thread, ToviThreadStateStopped);
        g_scrubbing = nullptr;
    }
}

}  // extern "C"
