#pragma once

// Private to the event loop's modules: the loop, its subscriptions and its
// timers.

#include <atomic>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "tovi/core/event_loop.h"
#include "tovi/core/thread.h"

struct ToviEventLoopItem {
    ToviEventLoop* owner;  // null once removed while its callback runs
    ToviEventLoopEvent event;
    void* object;
    const ToviEventLoopContract* contract;
    ToviEventLoopEventCallback callback;
    void* callback_context;
    // Waiting-list node; linked while the item has something to report.
    ToviEventLoopItem* previous;
    ToviEventLoopItem* next;
    bool waiting;
};

struct ToviEventLoopTimer {
    ToviEventLoop* owner;
    ToviEventLoopTimerCallback callback;
    void* context;
    std::atomic<uint32_t> interval;  // in effect; read by any thread
    uint32_t start_time;             // tick at which the current period began
    uint32_t next_interval;          // applied at the next start
    ToviEventLoopTimerRequest request;
    bool active;  // in the timer list
    bool periodic;
};

struct ToviEventLoopTick {
    uint32_t interval;
    uint32_t prev_time;  // tick of the last due time
    ToviEventLoopTickCallback callback;
    void* callback_context;
};

struct ToviEventLoopCustom {
    uint32_t events;  // gathered bits, changed in critical sections
    ToviEventLoopCustomCallback callback;
    void* context;
};

struct ToviEventLoop {
    ToviThreadId thread_id;
    std::atomic<ToviEventLoopState> state{ToviEventLoopStateStopped};
    std::atomic<ToviEventLoopItem*> current_item{nullptr};
    std::map<void*, ToviEventLoopItem*> tree;
    // Touched by other threads and interrupts, always in a critical section.
    ToviEventLoopItem* waiting_head = nullptr;
    ToviEventLoopItem* waiting_tail = nullptr;
    std::vector<ToviEventLoopTimer*> timer_list;  // sorted by remaining time
    std::deque<ToviEventLoopTimer*> timer_queue;  // timers with a request, in request order
    std::deque<std::pair<ToviEventLoopPendingCallback, void*>> pending_queue;
    ToviEventLoopTick tick{};
    ToviEventLoopCustom custom{};
};

namespace tovi::event_loop {

// Wakes the owner with `flags`. Any context.
void wake(ToviEventLoop* loop, uint32_t flags);
// Stops the system unless the caller owns the loop.
void check_owner(const ToviEventLoop* loop);

// Timers: the wait until the next timer is due (PORT_WAIT_FOREVER for none),
// applying requests, firing at most one expired timer.
uint32_t timer_wait_time(const ToviEventLoop* loop, uint32_t now);
void timers_apply_requests(ToviEventLoop* loop);
bool timers_fire_one(ToviEventLoop* loop);

// The tick: its wait time (PORT_WAIT_FOREVER without a tick) and firing.
void tick_restart(ToviEventLoop* loop);
uint32_t tick_wait_time(const ToviEventLoop* loop, uint32_t now);
void tick_fire_if_due(ToviEventLoop* loop);

}  // namespace tovi::event_loop
