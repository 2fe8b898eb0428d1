/*
 * A per-thread loop that sleeps on the thread's notification bits and dispatches subscribed
 * objects, pending callbacks, custom events, timers and a tick. An object is watched through its
 * contract: get_link gives the slot it notifies through, and get_level tells whether the watched
 * condition holds. tovi_event_loop_link_notify queues the subscription on the loop's waiting list
 * and sets the Event bit. tovi_event_loop_run then handles one queued item per wake-up and wakes
 * itself again while items remain. Subscribing, unsubscribing, pending and freeing require the
 * owning thread, while stop, custom events and link notifications do not check the caller.
 */
#include "tovi/core/event_loop.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "event_loop_i.h"
#include "kernel_i.h"
#include "kernel_port.h"
#include "tovi/core/log.h"

#define TAG "ToviEventLoop"

namespace tovi::event_loop {

// From an interrupt it also requests a context switch so the loop thread can run right after.
void wake(ToviEventLoop* loop, uint32_t flags) {
    port_task_notify_set_bits(static_cast<PortTask*>(loop->thread_id), PORT_NOTIFY_EVENT_LOOP,
                              flags);
    if(port_in_isr()) port_yield_from_isr(true);
}

void check_owner(const ToviEventLoop* loop) {
    tovi_check(loop);
    tovi_check(loop->thread_id == tovi_thread_get_current_id());
}

}  // namespace tovi::event_loop

namespace {

using namespace tovi::event_loop;

// The waiting list, always inside a critical section.

void waiting_append(ToviEventLoop* loop, ToviEventLoopItem* item) {
    // Appends at the tail, so items run in notification order; waiting records membership.
    item->previous = loop->waiting_tail;
    item->next = nullptr;
    if(loop->waiting_tail) {
        loop->waiting_tail->next = item;
    } else {
        loop->waiting_head = item;
    }
    loop->waiting_tail = item;
    item->waiting = true;
}

void waiting_unlink(ToviEventLoop* loop, ToviEventLoopItem* item) {
    // Unlinking an item that is not listed is a no-op, so remove_item calls this unconditionally.
    if(!item->waiting) return;
    if(item->previous) {
        item->previous->next = item->next;
    } else {
        loop->waiting_head = item->next;
    }
    if(item->next) {
        item->next->previous = item->previous;
    } else {
        loop->waiting_tail = item->previous;
    }
    item->previous = item->next = nullptr;
    item->waiting = false;
}

ToviEventLoopItem* waiting_take_first(ToviEventLoop* loop) {
    ToviEventLoopItem* item = loop->waiting_head;
    if(item) waiting_unlink(loop, item);
    return item;
}

// Several notifications before processing coalesce into one entry.
void item_notify(ToviEventLoopItem* item) {
    // Notifying a removed item crashes; removal clears the link slot, so link notifications no
    // longer reach it.
    tovi::CriticalSection critical;
    tovi_check(item->owner);
    if(!item->waiting) waiting_append(item->owner, item);
    wake(item->owner, ToviEventLoopFlagEvent);
}

ToviEventLoopEvent direction(const ToviEventLoopItem* item) {
    return static_cast<ToviEventLoopEvent>(item->event & ToviEventLoopEventMask);
}

ToviEventLoopItem** link_slot(ToviEventLoopLink* link, ToviEventLoopEvent event) {
    if(event == ToviEventLoopEventIn) return &link->item_in;
    tovi_check(event == ToviEventLoopEventOut);
    return &link->item_out;
}

void subscribe(ToviEventLoop* loop,
               void* object,
               const ToviEventLoopContract* contract,
               ToviEventLoopEvent event,
               ToviEventLoopEventCallback callback,
               void* context) {
    check_owner(loop);
    tovi_check(object && contract && callback);

    auto* item = static_cast<ToviEventLoopItem*>(malloc(sizeof(ToviEventLoopItem)));
    item->owner = loop;
    item->event = event;
    item->object = object;
    item->contract = contract;
    item->callback = callback;
    item->callback_context = context;

    tovi::CriticalSection critical;
    // An object may be subscribed once per loop, and each direction of its link may belong to only
    // one loop.
    tovi_check(!loop->tree.contains(object));
    ToviEventLoopItem** slot = link_slot(contract->get_link(object), direction(item));
    // One loop per object and direction.
    tovi_check(*slot == nullptr);
    *slot = item;
    loop->tree.emplace(object, item);

    // Data that is already there is processed without waiting for a change.
    if(!(event & ToviEventLoopEventFlagEdge) && contract->get_level(object, direction(item))) {
        // Example: subscribing In to a queue that already holds messages queues the item at once.
        item_notify(item);
    }
}

// Removes the subscription; frees it unless its callback is running.
void remove_item(ToviEventLoop* loop, ToviEventLoopItem* item) {
    {
        tovi::CriticalSection critical;
        loop->tree.erase(item->object);
        tovi_check(item->owner == loop);
        ToviEventLoopItem** slot =
            link_slot(item->contract->get_link(item->object), direction(item));
        tovi_check(*slot == item);
        *slot = nullptr;
        waiting_unlink(loop, item);
        // A null owner marks the item as removed for call_item and process_one_item.
        item->owner = nullptr;
    }
    // The item whose callback is running stays allocated; process_one_item frees it once the
    // callback returns.
    if(loop->current_item != item) free(item);
}

ToviEventLoopProcessStatus call_item(ToviEventLoopItem* item) {
    // Edge subscriptions always run the callback and never repeat on their own.
    if(item->event & ToviEventLoopEventFlagEdge) {
        item->callback(item->object, item->callback_context);
        return ToviEventLoopProcessStatusComplete;
    }
    ToviEventLoopEvent event = direction(item);
    // A stale notification: the condition went away before we got here.
    if(!item->contract->get_level(item->object, event)) return ToviEventLoopProcessStatusComplete;
    item->callback(item->object, item->callback_context);
    // NOTE: a callback that removed its subscription may have freed the
    // object too: it must not be asked again.
    if(!item->owner) return ToviEventLoopProcessStatusFreeLater;
    // Still true after the callback, for example messages left in a queue, means the item is
    // queued again.
    return item->contract->get_level(item->object, event) ? ToviEventLoopProcessStatusIncomplete
                                                          : ToviEventLoopProcessStatusComplete;
}

void process_one_item(ToviEventLoop* loop) {
    ToviEventLoopItem* item;
    {
        tovi::CriticalSection critical;
        item = waiting_take_first(loop);
    }
    if(!item) return;

    loop->current_item = item;
    // A once-subscription is gone before its callback, which may subscribe
    // the object again.
    if(item->event & ToviEventLoopEventFlagOnce) remove_item(loop, item);
    ToviEventLoopProcessStatus status = call_item(item);
    loop->current_item = nullptr;
    // Covers a callback that unsubscribed its own object, and once-items removed above.
    if(!item->owner) status = ToviEventLoopProcessStatusFreeLater;

    if(status == ToviEventLoopProcessStatusIncomplete) {
        // To the back of the list: one busy object cannot starve the others.
        item_notify(item);
    } else if(status == ToviEventLoopProcessStatusFreeLater) {
        free(item);
    }

    tovi::CriticalSection critical;
    // Setting Event again handles the next item on a later wake-up, after Stop and the other bits
    // have been checked.
    if(loop->waiting_head) wake(loop, ToviEventLoopFlagEvent);
}

void run_pending(ToviEventLoop* loop) {
    // Callbacks pended while draining run in the same pass. The queue is touched only on the
    // owning thread, so no critical section is needed.
    while(!loop->pending_queue.empty()) {
        auto [callback, context] = loop->pending_queue.front();
        loop->pending_queue.pop_front();
        callback(context);
    }
}

// Takes and zeroes the accumulated bits in one critical section, so bits set during the callback
// arrive in the next delivery.
void deliver_custom(ToviEventLoop* loop) {
    if(!loop->custom.callback) return;
    uint32_t events;
    {
        tovi::CriticalSection critical;
        events = loop->custom.events;
        loop->custom.events = 0;
    }
    if(events) loop->custom.callback(events, loop->custom.context);
}

bool signal_handler(uint32_t signal, void* arg, void* context) {
    (void)arg;
    if(signal != ToviSignalExit) return false;
    tovi_event_loop_stop(static_cast<ToviEventLoop*>(context));
    return true;
}

uint32_t wait_time(const ToviEventLoop* loop) {
    uint32_t now = tovi_get_tick();
    // The sleep lasts until the next timer or the next tick, whichever comes first.
    return std::min(timer_wait_time(loop, now), tick_wait_time(loop, now));
}

}  // namespace

extern "C" {

ToviEventLoop* tovi_event_loop_alloc(void) {
    tovi::check_thread_context();
    PortTask* owner = port_task_current();
    tovi_check(owner);
    // Placement new gives the C++ members their constructors; tovi_event_loop_free calls the
    // destructor explicitly.
    auto* loop = new(malloc(sizeof(ToviEventLoop))) ToviEventLoop;
    loop->thread_id = owner;
    // Wake-ups meant for an earlier loop of this thread are not ours.
    port_task_notify_wait(PORT_NOTIFY_EVENT_LOOP, ~0U, ~0U, nullptr, 0);
    return loop;
}

void tovi_event_loop_free(ToviEventLoop* loop) {
    check_owner(loop);
    tovi_check(loop->state == ToviEventLoopStateStopped);
    // Pending timer requests are applied first, so timers removed before freeing are gone by the
    // emptiness check.
    timers_apply_requests(loop);
    tovi_check(loop->timer_list.empty());
    tovi_check(loop->waiting_head == nullptr);
    tovi_check(loop->tree.empty());

    uint32_t pending = 0;
    // Timeout 0 only reads and clears leftover bits, which are logged.
    if(port_task_notify_wait(PORT_NOTIFY_EVENT_LOOP, 0, ~0U, &pending, 0) &&
       (pending & TOVI_EVENT_LOOP_FLAG_ALL)) {
        tovi_log_print_format(ToviLogLevelDebug, TAG, "Some events were not processed: 0x%lx",
                              static_cast<unsigned long>(pending & TOVI_EVENT_LOOP_FLAG_ALL));
    }
    loop->~ToviEventLoop();
    free(loop);
}

void tovi_event_loop_run(ToviEventLoop* loop) {
    check_owner(loop);
    ToviThread* thread = tovi_thread_get_current();
    // A thread that already has a signal callback keeps it; the exit handler is installed only
    // when there is none.
    bool own_signal = thread && !tovi_thread_get_signal_callback(thread);
    if(own_signal) tovi_thread_set_signal_callback(thread, signal_handler, loop);
    if(loop->tick.callback) tick_restart(loop);
    loop->state = ToviEventLoopStateRunning;

    for(;;) {
        uint32_t flags = 0;
        if(port_task_notify_wait(PORT_NOTIFY_EVENT_LOOP, 0, TOVI_EVENT_LOOP_FLAG_ALL, &flags,
                                 wait_time(loop))) {
            // The wait has already cleared all of the loop's bits, so any other bits set in the
            // same wake-up as Stop are dropped.
            if(flags & ToviEventLoopFlagStop) break;
            if(flags & ToviEventLoopFlagEvent) process_one_item(loop);
            if(flags & ToviEventLoopFlagTimer) timers_apply_requests(loop);
            if(flags & ToviEventLoopFlagPending) run_pending(loop);
            if(flags & ToviEventLoopFlagCustom) deliver_custom(loop);
        }
        // Runs after wake-ups and timeouts alike: at most one due timer per pass, and the tick
        // only when no timer fired.
        if(!timers_fire_one(loop)) tick_fire_if_due(loop);
    }

    loop->state = ToviEventLoopStateStopped;
    // Removed only if it is still the handler installed above.
    if(own_signal && tovi_thread_get_signal_callback(thread) == signal_handler) {
        tovi_thread_set_signal_callback(thread, nullptr, nullptr);
    }
}

void tovi_event_loop_stop(ToviEventLoop* loop) {
    tovi_check(loop);
    // No owner check, so another thread or an interrupt can stop the loop.
    wake(loop, ToviEventLoopFlagStop);
}

void tovi_event_loop_subscribe_message_queue(ToviEventLoop* loop,
                                             ToviMessageQueue* queue,
                                             ToviEventLoopEvent event,
                                             ToviEventLoopEventCallback callback,
                                             void* context) {
    subscribe(loop, queue, &tovi_message_queue_event_loop_contract, event, callback, context);
}

void tovi_event_loop_subscribe_stream_buffer(ToviEventLoop* loop,
                                             ToviStreamBuffer* buffer,
                                             ToviEventLoopEvent event,
                                             ToviEventLoopEventCallback callback,
                                             void* context) {
    subscribe(loop, buffer, &tovi_stream_buffer_event_loop_contract, event, callback, context);
}

void tovi_event_loop_subscribe_semaphore(ToviEventLoop* loop,
                                         ToviSemaphore* semaphore,
                                         ToviEventLoopEvent event,
                                         ToviEventLoopEventCallback callback,
                                         void* context) {
    subscribe(loop, semaphore, &tovi_semaphore_event_loop_contract, event, callback, context);
}

void tovi_event_loop_subscribe_event_flag(ToviEventLoop* loop,
                                          ToviEventFlag* flag,
                                          ToviEventLoopEvent event,
                                          ToviEventLoopEventCallback callback,
                                          void* context) {
    subscribe(loop, flag, &tovi_event_flag_event_loop_contract, event, callback, context);
}

void tovi_event_loop_unsubscribe(ToviEventLoop* loop, void* object) {
    check_owner(loop);
    auto found = loop->tree.find(object);
    // Unsubscribing an object that is not subscribed crashes.
    tovi_check(found != loop->tree.end());
    remove_item(loop, found->second);
}

bool tovi_event_loop_is_subscribed(ToviEventLoop* loop, void* object) {
    check_owner(loop);
    return loop->tree.contains(object);
}

void tovi_event_loop_pend_callback(ToviEventLoop* loop,
                                   ToviEventLoopPendingCallback callback,
                                   void* context) {
    check_owner(loop);
    tovi_check(callback);
    loop->pending_queue.emplace_back(callback, context);
    wake(loop, ToviEventLoopFlagPending);
}

void tovi_event_loop_set_custom_event(ToviEventLoop* loop, uint32_t events) {
    tovi_check(loop);
    {
        tovi::CriticalSection critical;
        // Bits are ORed until delivered; setting 0x1 and then 0x4 before the loop runs delivers
        // 0x5 once.
        loop->custom.events |= events;
    }
    wake(loop, ToviEventLoopFlagCustom);
}

void tovi_event_loop_set_custom_event_callback(ToviEventLoop* loop,
                                               ToviEventLoopCustomCallback callback,
                                               void* context) {
    check_owner(loop);
    tovi_check(callback);
    bool pending;
    {
        tovi::CriticalSection critical;
        loop->custom.callback = callback;
        loop->custom.context = context;
        pending = loop->custom.events != 0;
    }
    // Events set before any callback existed are delivered now.
    if(pending) wake(loop, ToviEventLoopFlagCustom);
}

void tovi_event_loop_link_notify(ToviEventLoopLink* link, ToviEventLoopEvent event) {
    tovi_check(link);
    tovi::CriticalSection critical;
    ToviEventLoopItem* item = *link_slot(link, event);
    // A link with no subscription in that direction is ignored.
    if(item) item_notify(item);
}

}  // extern "C"
