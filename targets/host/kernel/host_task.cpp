// Kernel tasks on host threads. Priorities are kept as attributes: the host
// scheduler runs every ready thread, so the runtime may not rely on a higher
// priority task preempting a lower one for correctness (it does not on a
// multi-core part either).

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "host_kernel.h"
#include "host_kernel_internal.h"

namespace host {
namespace {

// Host code needs far more stack than the same code on the processor, so a
// task's host stack is a multiple of what it asked for.
constexpr size_t kHostStackMinimum = 512 * 1024;
constexpr size_t kHostStackFactor = 16;
// Left untouched above the fill so that the fill never reaches the frames
// that are running it.
constexpr size_t kStackFillMargin = 4096;
constexpr uint8_t kStackFillByte = 0xA5;
// A host short of threads is given this long to recover.
constexpr int kCreateRetries = 100;
constexpr auto kCreateRetryPause = std::chrono::milliseconds(10);

struct Registry {
    std::mutex lock;
    std::vector<PortTask*> tasks;  // in creation order
    std::condition_variable started_cv;
    bool started = false;              // guarded by lock, for the start gate
    std::atomic<bool> running{false};  // read without the lock on every log line
    PortTask* idle = nullptr;
    RealClock::time_point start_time = RealClock::now();
};

Registry& registry() {
    // Never destroyed: tasks keep running while the process exits.
    static auto* instance = new Registry;
    return *instance;
}

thread_local PortTask* t_current = nullptr;

void registry_add(PortTask* task) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    reg.tasks.push_back(task);
}

void registry_remove(PortTask* task) {
    Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    std::erase(reg.tasks, task);
}

// The stack is measured the way the processor's kernel does it: filled with a
// pattern at the start, then scanned for the deepest byte that changed.
__attribute__((no_sanitize("address", "thread"), noinline)) void stack_fill(PortTask* task) {
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t low = (task->stack_low + 7) & ~static_cast<uintptr_t>(7);
    uintptr_t top = here - kStackFillMargin;
    // Word by word through a volatile pointer: a memset would go through the
    // sanitizers' checks of memory that belongs to no frame yet.
    constexpr uint64_t kPattern = 0x0101010101010101ULL * kStackFillByte;
    for(auto* word = reinterpret_cast<volatile uint64_t*>(low);
        reinterpret_cast<uintptr_t>(word + 1) <= top; word++) {
        *word = kPattern;
    }
}

__attribute__((no_sanitize("address", "thread"))) size_t stack_untouched(const PortTask* task) {
    uintptr_t low = task->stack_low;
    size_t size = task->stack_size;
    if(low == 0) return 0;
    const auto* bytes = reinterpret_cast<const volatile uint8_t*>(low);
    size_t count = 0;
    while(count < size && bytes[count] == kStackFillByte)
        count++;
    return count;
}

void record_stack_bounds(PortTask* task) {
    pthread_attr_t attr;
    if(pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* address = nullptr;
    size_t size = 0;
    size_t guard = 0;
    pthread_attr_getstack(&attr, &address, &size);
    pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
    task->stack_low = reinterpret_cast<uintptr_t>(address) + guard;
    task->stack_size = size - guard;
}

void wait_for_scheduler() {
    Registry& reg = registry();
    std::unique_lock guard(reg.lock);
    reg.started_cv.wait(guard, [&] { return reg.started; });
}

void* task_trampoline(void* argument) {
    auto* task = static_cast<PortTask*>(argument);
    t_current = task;
    // The host's tools (top -H, gdb, /proc) show the task's name; they take
    // at most 15 characters.
    pthread_setname_np(pthread_self(), task->name.substr(0, 15).c_str());
    record_stack_bounds(task);
    stack_fill(task);
    wait_for_scheduler();
    task->entry(task->argument);
    kernel_fatal("task \"%s\" returned from its entry", task->name.c_str());
}

void idle_entry(void*) {
    // Nothing to do between other tasks on a host: the idle task only exists
    // so that it can be named and monitored.
    port_task_suspend_self();
}

uint64_t task_cpu_microseconds(const PortTask* task) {
    clockid_t clock;
    if(pthread_getcpuclockid(task->thread, &clock) != 0) return 0;
    timespec ts{};
    if(clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

BlockedScope::BlockedScope() : task_(t_current) {
    if(task_) task_->state = PortTaskStateBlocked;
}

BlockedScope::~BlockedScope() {
    if(task_) task_->state = PortTaskStateReady;
}

void kernel_fatal(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if(length < 0) length = 0;
    static const char prefix[] = "\r\n[KERNEL FAULT] ";
    (void)!write(STDERR_FILENO, prefix, sizeof(prefix) - 1);
    (void)!write(STDERR_FILENO, text, std::min(static_cast<size_t>(length), sizeof(text) - 1));
    (void)!write(STDERR_FILENO, "\r\n", 2);
    _exit(HOST_CRASH_EXIT_STATUS);
}

}  // namespace host

using host::registry;
using host::t_current;

extern "C" {

PortTask* port_task_create(const PortTaskConfig* config) {
    auto task = std::make_unique<PortTask>();
    task->name.assign(config->name ? config->name : "");
    if(task->name.size() > PORT_TASK_NAME_MAX) task->name.resize(PORT_TASK_NAME_MAX);
    task->priority = config->priority;
    task->entry = config->entry;
    task->argument = config->argument;
    if(config->stack_buffer) {
        std::memset(config->stack_buffer, host::kStackFillByte, config->stack_size);
    }

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t host_stack =
        std::max(host::kHostStackMinimum, config->stack_size * host::kHostStackFactor);
    host_stack = (host_stack + 4095) & ~static_cast<size_t>(4095);
    pthread_attr_setstacksize(&attr, host_stack);

    // Registered under the lock together with its host thread: the task may
    // end and be deleted before this function returns, and the task monitor
    // must never see it without its thread.
    PortTask* raw = task.release();
    {
        std::lock_guard guard(registry().lock);
        int error = pthread_create(&raw->thread, &attr, host::task_trampoline, raw);
        // The host may be short of threads for a moment (another process's
        // burst, threads of a reset still being reaped): try again for a
        // while before giving up.
        for(int retry = 0; error == EAGAIN && retry < host::kCreateRetries; retry++) {
            std::this_thread::sleep_for(host::kCreateRetryPause);
            error = pthread_create(&raw->thread, &attr, host::task_trampoline, raw);
        }
        if(error != 0) host::kernel_fatal("cannot create a host thread: %s", strerror(error));
        registry().tasks.push_back(raw);
    }
    pthread_attr_destroy(&attr);
    return raw;
}

void port_task_delete(PortTask* task) {
    if(task == t_current || task->adopted) {
        host::kernel_fatal("task \"%s\" cannot be deleted here", task->name.c_str());
    }
    {
        std::lock_guard guard(task->lock);
        task->deleted = true;
    }
    task->wake.notify_all();
    pthread_join(task->thread, nullptr);
    host::registry_remove(task);
    delete task;
}

void port_task_suspend_self(void) {
    PortTask* task = t_current;
    if(!task) host::kernel_fatal("suspend outside a task");
    task->state = PortTaskStateSuspended;
    std::unique_lock guard(task->lock);
    task->wake.wait(guard, [&] { return task->deleted; });
    guard.unlock();
    task->state = PortTaskStateDeleted;
    // The thread ends here; its frames above are abandoned like those of a
    // deleted task on the processor.
    pthread_exit(nullptr);
}

PortTask* port_task_current(void) {
    return t_current;
}

PortTask* port_task_idle(void) {
    std::lock_guard guard(registry().lock);
    return registry().idle;
}

const char* port_task_get_name(const PortTask* task) {
    return task->name.c_str();
}

uint8_t port_task_get_priority(const PortTask* task) {
    return task->priority;
}

void port_task_set_priority(PortTask* task, uint8_t priority) {
    task->priority = priority;
}

void* port_task_get_local(const PortTask* task, size_t slot) {
    return slot < PORT_TASK_LOCAL_SLOTS ? task->locals[slot].load() : nullptr;
}

void port_task_set_local(PortTask* task, size_t slot, void* value) {
    if(slot < PORT_TASK_LOCAL_SLOTS) task->locals[slot] = value;
}

size_t port_task_get_stack_free_min(const PortTask* task) {
    return host::stack_untouched(task);
}

void port_task_yield(void) {
    sched_yield();
}

void port_task_delay(uint32_t ticks) {
    if(ticks == 0) {
        sched_yield();
        return;
    }
    // A wait on nothing, so that a change of the clock's scale reaches it.
    std::mutex nothing;
    std::condition_variable never;
    std::unique_lock guard(nothing);
    host::wait_for(guard, never, ticks, [] { return false; });
}

uint32_t port_task_notify_set_bits(PortTask* task, size_t word, uint32_t bits) {
    uint32_t previous;
    {
        std::lock_guard guard(task->lock);
        previous = task->notify_value[word];
        task->notify_value[word] |= bits;
        task->notify_pending[word] = true;
        task->wake.notify_all();
    }
    return previous;
}

bool port_task_notify_wait(
    size_t word, uint32_t clear_on_entry, uint32_t clear_on_exit, uint32_t* value, uint32_t ticks) {
    PortTask* task = t_current;
    if(!task) host::kernel_fatal("notification wait outside a task");
    std::unique_lock guard(task->lock);
    if(!task->notify_pending[word]) task->notify_value[word] &= ~clear_on_entry;
    bool notified =
        host::wait_for(guard, task->wake, ticks, [&] { return task->notify_pending[word]; });
    if(!notified) return false;
    if(value) *value = task->notify_value[word];
    task->notify_value[word] &= ~clear_on_exit;
    task->notify_pending[word] = false;
    return true;
}

void port_kernel_start(void) {
    host_kernel_start();
    // The caller (the reset entry) is not a task: it is done for good, like
    // the processor's main stack once the scheduler runs.
    for(;;)
        pause();
}

void host_kernel_start(void) {
    PortTaskConfig idle{};
    idle.entry = host::idle_entry;
    idle.name = "IDLE";
    idle.priority = 0;
    idle.stack_size = 512;
    PortTask* idle_task = port_task_create(&idle);
    host::timer_service_start();
    host::Registry& reg = registry();
    {
        std::lock_guard guard(reg.lock);
        reg.idle = idle_task;
        reg.started = true;
        reg.start_time = host::RealClock::now();
    }
    reg.running = true;
    reg.started_cv.notify_all();
}

bool port_kernel_is_running(void) {
    return registry().running;
}

size_t port_task_count(void) {
    std::lock_guard guard(registry().lock);
    return registry().tasks.size();
}

size_t port_task_snapshot(PortTaskStatus* tasks, size_t capacity, uint64_t* total_runtime) {
    host::Registry& reg = registry();
    std::lock_guard guard(reg.lock);
    size_t count = std::min(capacity, reg.tasks.size());
    for(size_t i = 0; i < count; i++) {
        const PortTask* task = reg.tasks[i];
        PortTaskStatus& status = tasks[i];
        status.task = task;
        std::snprintf(status.name, sizeof(status.name), "%s", task->name.c_str());
        status.priority = task->priority;
        status.state = task == t_current ? PortTaskStateRunning : task->state.load();
        status.stack_base = task->stack_low;
        status.stack_size = task->stack_size;
        status.stack_free_min = host::stack_untouched(task);
        status.runtime = host::task_cpu_microseconds(task);
    }
    if(total_runtime) {
        auto elapsed = host::RealClock::now() - reg.start_time;
        *total_runtime = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    }
    return count;
}

PortTask* host_kernel_adopt_current_thread(const char* name, uint8_t priority) {
    if(t_current) return t_current;
    auto* task = new PortTask;
    task->name.assign(name ? name : "");
    if(task->name.size() > PORT_TASK_NAME_MAX) task->name.resize(PORT_TASK_NAME_MAX);
    task->priority = priority;
    task->adopted = true;
    task->thread = pthread_self();
    t_current = task;
    host::registry_add(task);
    return task;
}

}  // extern "C"

double host_task_cpu_seconds(const PortTask* task) {
    clockid_t clock{};
    timespec used{};
    if(pthread_getcpuclockid(task->thread, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return 0;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}
