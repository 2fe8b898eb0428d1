/*
 * Runs loop timers as requests from the owner thread that the loop applies later. Public calls
 * only record a request in timer_queue and wake the loop; timers_apply_requests then takes each
 * timer out of timer_list in request order and starts, stops or destroys it. timer_list stays
 * sorted by remaining time, so timer_wait_time and timers_fire_one look only at its front, and
 * each fire handles at most one timer. A periodic timer is rescheduled before its callback runs.
 */
#include "tovi/core/event_loop_timer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "event_loop_i.h"
#include "kernel_port.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"

namespace {

using namespace tovi::event_loop;

// Unsigned 32-bit tick arithmetic throughout, so the wrap of the tick is
// harmless.
uint32_t remaining(const ToviEventLoopTimer* timer, uint32_t now) {
    // Example across the wrap: start_time 0xFFFFFFF0 and now 0x10 give elapsed 0x20, which is 32
    // ticks.
    uint32_t elapsed = now - timer->start_time;
    return elapsed < timer->interval ? timer->interval - elapsed : 0;
}

// Keeps the list sorted by remaining time; timers due at the same moment
// keep the order in which they were scheduled.
void schedule(ToviEventLoop* loop, ToviEventLoopTimer* timer, uint32_t now) {
    uint32_t own = remaining(timer, now);
    auto& list = loop->timer_list;
    auto position = list.begin();
    // Scans from the back for the last timer due no later than this one; e.g. remaining times [10,
    // 20, 20, 40] and own 20 insert at index 3, after both 20s. If none qualifies, the timer goes
    // first.
    for(auto it = list.rbegin(); it != list.rend(); ++it) {
        if(remaining(*it, now) <= own) {
            position = it.base();
            break;
        }
    }
    list.insert(position, timer);
}

void request(ToviEventLoopTimer* timer, ToviEventLoopTimerRequest what) {
    tovi_check(timer);
    ToviEventLoop* loop = timer->owner;
    check_owner(loop);
    tovi_check(timer->request != ToviEventLoopTimerRequestFree);
    // A newer request replaces a pending one and goes to the back.
    if(timer->request != ToviEventLoopTimerRequestNone) std::erase(loop->timer_queue, timer);
    timer->request = what;
    loop->timer_queue.push_back(timer);
    wake(loop, ToviEventLoopFlagTimer);
}

}  // namespace

namespace tovi::event_loop {

uint32_t timer_wait_time(const ToviEventLoop* loop, uint32_t now) {
    if(loop->timer_list.empty()) return PORT_WAIT_FOREVER;
    return remaining(loop->timer_list.front(), now);
}

void timers_apply_requests(ToviEventLoop* loop) {
    while(!loop->timer_queue.empty()) {
        ToviEventLoopTimer* timer = loop->timer_queue.front();
        loop->timer_queue.pop_front();
        // Every request first takes the timer out of the list, so a Start reschedules from scratch
        // and a Stop or Free leaves no entry behind.
        if(timer->active) std::erase(loop->timer_list, timer);
        ToviEventLoopTimerRequest what = timer->request;
        timer->request = ToviEventLoopTimerRequestNone;
        switch(what) {
        case ToviEventLoopTimerRequestStart:
            timer->active = true;
            // The new interval takes effect only here, which is why get_interval reports the old
            // value until the loop applies the start.
            timer->interval = timer->next_interval;
            timer->start_time = tovi_get_tick();
            schedule(loop, timer, timer->start_time);
            break;
        case ToviEventLoopTimerRequestStop:
            timer->active = false;
            break;
        case ToviEventLoopTimerRequestFree:
            timer->~ToviEventLoopTimer();
            free(timer);
            break;
        case ToviEventLoopTimerRequestNone:
            tovi_crash(TOVI_CHECK_MESSAGE_CHECK);
        }
    }
}

bool timers_fire_one(ToviEventLoop* loop) {
    if(loop->timer_list.empty()) return false;
    ToviEventLoopTimer* timer = loop->timer_list.front();
    uint32_t now = tovi_get_tick();
    uint32_t elapsed = now - timer->start_time;
    // The front has the least remaining time, so if it is not due, no timer is.
    if(elapsed < timer->interval) return false;

    loop->timer_list.erase(loop->timer_list.begin());
    if(timer->periodic) {
        // Keep the phase: skip the periods that were missed instead of
        // firing them all.
        uint32_t interval = timer->interval;
        // Example: interval 100, start_time 1000, now 1350: elapsed 350 holds three whole periods,
        // so start_time becomes 1300 and the timer fires again at 1400. A zero interval restarts
        // the period from now.
        timer->start_time = interval ? timer->start_time + (elapsed / interval) * interval : now;
        schedule(loop, timer, now);
    } else {
        timer->active = false;
    }
    // The callback runs after the list is updated, so it may start, stop or free this timer; those
    // calls only queue requests.
    timer->callback(timer->context);
    return true;
}

}  // namespace tovi::event_loop

extern "C" {

ToviEventLoopTimer* tovi_event_loop_timer_alloc(ToviEventLoop* loop,
                                                ToviEventLoopTimerCallback callback,
                                                ToviEventLoopTimerType type,
                                                void* context) {
    check_owner(loop);
    tovi_check(callback);
    tovi_check(type == ToviEventLoopTimerTypeOnce || type == ToviEventLoopTimerTypePeriodic);
    auto* timer = new(malloc(sizeof(ToviEventLoopTimer))) ToviEventLoopTimer;
    timer->owner = loop;
    timer->callback = callback;
    timer->context = context;
    timer->periodic = type == ToviEventLoopTimerTypePeriodic;
    return timer;
}

void tovi_event_loop_timer_free(ToviEventLoopTimer* timer) {
    request(timer, ToviEventLoopTimerRequestFree);
}

void tovi_event_loop_timer_start(ToviEventLoopTimer* timer, uint32_t interval) {
    tovi_check(timer);
    check_owner(timer->owner);
    tovi_check(timer->request != ToviEventLoopTimerRequestFree);
    timer->next_interval = interval;
    request(timer, ToviEventLoopTimerRequestStart);
}

void tovi_event_loop_timer_restart(ToviEventLoopTimer* timer) {
    tovi_check(timer);
    check_owner(timer->owner);
    tovi_check(timer->request != ToviEventLoopTimerRequestFree);
    // Copies the interval in effect, so the new interval of a start that is still pending is
    // replaced along with that request.
    timer->next_interval = timer->interval;
    request(timer, ToviEventLoopTimerRequestStart);
}

void tovi_event_loop_timer_stop(ToviEventLoopTimer* timer) {
    request(timer, ToviEventLoopTimerRequestStop);
}

uint32_t tovi_event_loop_timer_get_interval(const ToviEventLoopTimer* timer) {
    tovi_check(timer);
    return timer->interval;
}

bool tovi_event_loop_timer_is_running(const ToviEventLoopTimer* timer) {
    tovi_check(timer);
    check_owner(timer->owner);
    return timer->active;
}

}  // extern "C"
