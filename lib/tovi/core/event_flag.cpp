/*
 * Event flags built on a port event group, with a link through which an event loop watches them.
 * Set and clear run in a critical section and notify the loop only when relevant bits change: In
 * after a set, Out after a clear or a satisfied wait. From interrupts or masked code, set and
 * clear are handed to the timer-service thread through port_timer_pend_call. get_level answers the
 * loop's level queries for both directions.
 */
#include "tovi/core/event_flag.h"

#include <cstdlib>

#include "kernel_i.h"
#include "kernel_port.h"

struct ToviEventFlag {
    PortEventGroup* group;
    ToviEventLoopLink link;
};

namespace {

ToviEventLoopLink* get_link(void* object) {
    return &static_cast<ToviEventFlag*>(object)->link;
}

// Example: with all 24 bits set (0x00FFFFFF) In is true and Out false; with none set, In is false
// and Out true. Any other direction is fatal.
bool get_level(void* object, ToviEventLoopEvent event) {
    uint32_t bits = tovi_event_flag_get(static_cast<ToviEventFlag*>(object));
    if(event == ToviEventLoopEventIn) return bits != 0;
    if(event == ToviEventLoopEventOut) return bits != TOVI_EVENT_FLAG_BITS;
    tovi_crash(nullptr);
}

// Notifies In only when a requested bit reads as set afterwards.
uint32_t set_in_thread(ToviEventFlag* flag, uint32_t flags) {
    tovi::CriticalSection critical;
    uint32_t bits = port_event_group_set(flag->group, flags);
    if(bits & flags) tovi_event_loop_link_notify(&flag->link, ToviEventLoopEventIn);
    return bits;
}

// Notifies Out only if a bit being cleared was set before, so clearing bits that are already clear
// leaves the loop alone.
uint32_t clear_in_thread(ToviEventFlag* flag, uint32_t flags) {
    tovi::CriticalSection critical;
    uint32_t before = port_event_group_clear(flag->group, flags);
    if(before & flags) tovi_event_loop_link_notify(&flag->link, ToviEventLoopEventOut);
    return before;
}

// Interrupts hand set and clear to the timer-service thread, which may take
// the locks that an interrupt cannot wait for.
void deferred_set(void* context, uint32_t flags) {
    set_in_thread(static_cast<ToviEventFlag*>(context), flags);
}

void deferred_clear(void* context, uint32_t flags) {
    clear_in_thread(static_cast<ToviEventFlag*>(context), flags);
}

}  // namespace

extern "C" {

const ToviEventLoopContract tovi_event_flag_event_loop_contract = {get_link, get_level};

ToviEventFlag* tovi_event_flag_alloc(void) {
    tovi::check_thread_context();
    auto* flag = static_cast<ToviEventFlag*>(malloc(sizeof(ToviEventFlag)));
    flag->group = port_event_group_create();
    return flag;
}

void tovi_event_flag_free(ToviEventFlag* flag) {
    tovi_check(flag);
    tovi::check_thread_context();
    // A flag still subscribed to an event loop cannot be freed.
    tovi_check(!flag->link.item_in && !flag->link.item_out);
    port_event_group_delete(flag->group);
    free(flag);
}

uint32_t tovi_event_flag_set(ToviEventFlag* flag, uint32_t flags) {
    tovi_check(flag);
    tovi_check((flags & ~TOVI_EVENT_FLAG_BITS) == 0);
    // The return value is not the actual bits, which change only once deferred_set runs.
    if(tovi_kernel_is_irq_or_masked()) {
        if(!port_timer_pend_call(deferred_set, flag, flags)) return ToviFlagErrorResource;
        port_yield_from_isr(true);
        return flags;
    }
    return set_in_thread(flag, flags);
}

uint32_t tovi_event_flag_clear(ToviEventFlag* flag, uint32_t flags) {
    tovi_check(flag);
    tovi_check((flags & ~TOVI_EVENT_FLAG_BITS) == 0);
    if(tovi_kernel_is_irq_or_masked()) {
        // Read before the deferred clear, matching the before-clear value the thread path returns.
        uint32_t bits = port_event_group_get(flag->group);
        if(!port_timer_pend_call(deferred_clear, flag, flags)) return ToviFlagErrorResource;
        return bits;
    }
    return clear_in_thread(flag, flags);
}

uint32_t tovi_event_flag_get(ToviEventFlag* flag) {
    tovi_check(flag);
    return port_event_group_get(flag->group);
}

uint32_t tovi_event_flag_wait(ToviEventFlag* flag,
                              uint32_t flags,
                              uint32_t options,
                              ToviWait timeout) {
    tovi_check(flag);
    tovi::check_thread_context();
    tovi_check((flags & ~TOVI_EVENT_FLAG_BITS) == 0);
    bool wait_all = options & ToviFlagWaitAll;
    uint32_t bits =
        port_event_group_wait(flag->group, flags, wait_all, !(options & ToviFlagNoClear), timeout);
    // Example: flags 0x3 with WaitAny is met by 0x1, while WaitAll needs both bits.
    bool met = wait_all ? (bits & flags) == flags : (bits & flags) != 0;
    if(!met) return timeout == 0 ? ToviFlagErrorResource : ToviFlagErrorTimeout;
    // Sent even with NoClear, after any satisfied wait.
    tovi_event_loop_link_notify(&flag->link, ToviEventLoopEventOut);
    return bits;
}

}  // extern "C"
