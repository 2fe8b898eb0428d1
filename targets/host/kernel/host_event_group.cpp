// Event groups behind one host mutex.

#include "host_kernel_internal.h"

// Waiters of any bit mask sleep on `changed`, and each set wakes all of them, because each waiter
// checks its own predicate against `bits`.
struct PortEventGroup {
    mutable std::mutex lock;
    std::condition_variable changed;
    uint32_t bits = 0;
};

extern "C" {

PortEventGroup* port_event_group_create(void) {
    return new PortEventGroup;
}

void port_event_group_delete(PortEventGroup* group) {
    delete group;
}

uint32_t port_event_group_set(PortEventGroup* group, uint32_t bits) {
    uint32_t result;
    {
        std::lock_guard guard(group->lock);
        // Bits outside PORT_EVENT_GROUP_BITS are dropped. The notify happens with the lock still
        // held, as wait_for's note requires.
        group->bits |= bits & PORT_EVENT_GROUP_BITS;
        result = group->bits;
        group->changed.notify_all();
    }
    return result;
}

uint32_t port_event_group_clear(PortEventGroup* group, uint32_t bits) {
    std::lock_guard guard(group->lock);
    uint32_t before = group->bits;
    // Returns the bits as they were before the clear. Clearing cannot satisfy a waiter, so nothing
    // is notified.
    group->bits &= ~bits;
    return before;
}

uint32_t port_event_group_get(const PortEventGroup* group) {
    std::lock_guard guard(group->lock);
    return group->bits;
}

uint32_t port_event_group_wait(
    PortEventGroup* group, uint32_t bits, bool wait_all, bool clear, uint32_t ticks) {
    std::unique_lock guard(group->lock);
    auto satisfied = [&] {
        return wait_all ? (group->bits & bits) == bits : (group->bits & bits) != 0;
    };
    bool met = host::wait_for(guard, group->changed, ticks, satisfied);
    // The bits are read before the clear, so the caller sees the bits that ended the wait.
    // Example: waiting for any of 0x3 while the group holds 0x5 returns 0x5 and leaves 0x4. On a
    // timeout, nothing is cleared.
    uint32_t seen = group->bits;
    if(met && clear) group->bits &= ~bits;
    return seen;
}

}  // extern "C"
