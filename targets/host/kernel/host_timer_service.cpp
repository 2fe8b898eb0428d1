// The timer-service task: software timers and deferred calls, driven by a
// bounded command queue like the processor kernel's timer daemon. The task
// sleeps until the next expiry or the next command.

#include <algorithm>
#include <deque>
#include <vector>

#include "host_kernel_internal.h"

// `active` is atomic because port_timer_is_active reads it from any thread without the service
// lock.
struct PortTimer {
    PortTimerCallback callback;
    void* context;
    bool periodic;
    uint32_t period = 0;
    uint64_t expiry = 0;  // tick, without wrapping
    std::atomic<bool> active{false};
};

namespace host {
namespace {

// At most this many commands wait at once. Beyond that, enqueue refuses and the timer calls return
// false.
constexpr size_t kCommandQueueLength = 32;
constexpr size_t kTimerServiceStack = 1024;

enum class CommandType { Start, Stop, Delete, Call };

struct Command {
    CommandType type;
    PortTimer* timer;
    // A start counts its period from `issued`, not from when the service handles it, so time spent
    // in the queue does not lengthen the first period.
    uint64_t issued;  // tick at which a start was asked for
    uint32_t period;
    PortPendedCall call;
    void* context;
    uint32_t argument;
};

struct TimerService {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Command> commands;
    // The front entry is the next timer to expire, and it sets how long the service sleeps.
    std::vector<PortTimer*> running;  // sorted by expiry
};

TimerService& service() {
    static auto* instance = new TimerService;
    return *instance;
}

// The new command is appended after all pending ones, so commands for a timer take effect in the
// order they were issued.
bool enqueue(const Command& command) {
    TimerService& svc = service();
    {
        std::lock_guard guard(svc.lock);
        if(svc.commands.size() >= kCommandQueueLength) return false;
        svc.commands.push_back(command);
    }
    svc.wake.notify_one();
    return true;
}

void unlink(TimerService& svc, PortTimer* timer) {
    std::erase(svc.running, timer);
}

void link(TimerService& svc, PortTimer* timer) {
    // upper_bound places a timer after every timer with the same expiry, so equal deadlines fire
    // in the order they were linked.
    auto at = std::upper_bound(
        svc.running.begin(), svc.running.end(), timer,
        [](const PortTimer* a, const PortTimer* b) { return a->expiry < b->expiry; });
    svc.running.insert(at, timer);
}

// Handles one command with the service lock held; deferred calls are handed
// back to run without it.
void apply(TimerService& svc, const Command& command) {
    PortTimer* timer = command.timer;
    switch(command.type) {
    case CommandType::Start:
        // Unlinking first lets a restart of a running timer move it rather than list it twice.
        unlink(svc, timer);
        timer->period = command.period;
        timer->expiry = command.issued + command.period;
        timer->active = true;
        link(svc, timer);
        break;
    case CommandType::Stop:
        unlink(svc, timer);
        timer->active = false;
        break;
    case CommandType::Delete:
        unlink(svc, timer);
        // The timer is freed here, on the service task, after every command queued before the
        // delete.
        delete timer;
        break;
    case CommandType::Call:
        break;
    }
}

void run(void*) {
    TimerService& svc = service();
    std::unique_lock guard(svc.lock);
    for(;;) {
        while(!svc.commands.empty()) {
            Command command = svc.commands.front();
            svc.commands.pop_front();
            // The deferred call runs without the lock so that it can issue timer commands itself.
            // Those commands take the lock in enqueue.
            if(command.type == CommandType::Call) {
                guard.unlock();
                command.call(command.context, command.argument);
                guard.lock();
            } else {
                apply(svc, command);
            }
        }

        uint64_t now = clock_ticks();
        // Only one expired timer is handled per pass. After its callback, the loop drains new
        // commands before it looks at the next expiry.
        if(!svc.running.empty() && svc.running.front()->expiry <= now) {
            PortTimer* timer = svc.running.front();
            svc.running.erase(svc.running.begin());
            // A periodic timer with a period of 0 fires once, like a one-shot, rather than firing
            // again at once.
            if(timer->periodic && timer->period > 0) {
                // Keep the period's grid even when the service ran late.
                timer->expiry += timer->period;
                // Example: with a period of 10 and an expiry of 100, the service running at tick
                // 105 gives 110. Running at tick 125, 110 is already past, so the next expiry is
                // 135.
                if(timer->expiry <= now) timer->expiry = now + timer->period;
                link(svc, timer);
            } else {
                timer->active = false;
            }
            // The callback and context are read under the lock. The callback then runs unlocked,
            // so it can use the timer calls.
            PortTimerCallback callback = timer->callback;
            void* context = timer->context;
            guard.unlock();
            callback(context);
            guard.lock();
            continue;
        }

        // The service task shows as Blocked only while it sleeps. This scope ends with each pass.
        BlockedScope blocked;
        if(svc.running.empty()) {
            // With no timer running, only a command can give the service work.
            svc.wake.wait(guard, [&] { return !svc.commands.empty(); });
        } else {
            uint64_t wait = svc.running.front()->expiry - now;
            // A change of the clock's scale also ends the sleep. The next pass then works out the
            // wait again from the new tick.
            ScaleWatch watch(svc.wake);
            svc.wake.wait_until(guard, clock_deadline_after(static_cast<uint32_t>(wait)),
                                [&] { return !svc.commands.empty() || watch.changed(); });
        }
    }
}

}  // namespace

void timer_service_start() {
    PortTaskConfig config{};
    config.entry = run;
    config.name = "Tmr Svc";
    config.priority = PORT_TIMER_SERVICE_PRIORITY;
    config.stack_size = kTimerServiceStack;
    // The requested stack is small, but the host raises every task stack to at least
    // kHostStackMinimum.
    port_task_create(&config);
}

}  // namespace host

extern "C" {

PortTimer* port_timer_create(PortTimerCallback callback, void* context, bool periodic) {
    auto* timer = new PortTimer;
    timer->callback = callback;
    timer->context = context;
    timer->periodic = periodic;
    return timer;
}

bool port_timer_delete(PortTimer* timer) {
    // Deleting is deferred to the service. If the command queue is full, this returns false and
    // the timer stays as it was.
    return host::enqueue({host::CommandType::Delete, timer, 0, 0, nullptr, nullptr, 0});
}

bool port_timer_start(PortTimer* timer, uint32_t period_ticks) {
    return host::enqueue(
        {host::CommandType::Start, timer, host::clock_ticks(), period_ticks, nullptr, nullptr, 0});
}

bool port_timer_stop(PortTimer* timer) {
    return host::enqueue({host::CommandType::Stop, timer, 0, 0, nullptr, nullptr, 0});
}

// `active` changes only when the service applies a command or fires the timer, so it can lag just
// after a start or stop returns.
bool port_timer_is_active(const PortTimer* timer) {
    return timer->active;
}

// The call runs later on the timer-service task, in command order. It fails only when the command
// queue is full.
bool port_timer_pend_call(PortPendedCall call, void* context, uint32_t argument) {
    return host::enqueue({host::CommandType::Call, nullptr, 0, 0, call, context, argument});
}

}  // extern "C"
