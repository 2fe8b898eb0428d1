/*
 * Wraps a kernel port counting semaphore and keeps its maximum, so free space is the maximum minus
 * the count. An event loop watches it through the contract: In holds while the count is above
 * zero, and Out holds while it is below the maximum. Acquire notifies Out watchers and release
 * notifies In watchers, each only on success.
 */
#include "tovi/core/semaphore.h"

#include <cstdlib>

#include "kernel_i.h"
#include "kernel_port.h"

struct ToviSemaphore {
    PortSemaphore* semaphore;
    uint32_t max_count;
    ToviEventLoopLink link;
};

namespace {

ToviEventLoopLink* get_link(void* object) {
    return &static_cast<ToviSemaphore*>(object)->link;
}

bool get_level(void* object, ToviEventLoopEvent event) {
    auto* semaphore = static_cast<ToviSemaphore*>(object);
    if(event == ToviEventLoopEventIn) return tovi_semaphore_get_count(semaphore) > 0;
    if(event == ToviEventLoopEventOut) return tovi_semaphore_get_space(semaphore) > 0;
    // Any event other than In and Out stops the system.
    tovi_crash(nullptr);
}

}  // namespace

extern "C" {

const ToviEventLoopContract tovi_semaphore_event_loop_contract = {get_link, get_level};

ToviSemaphore* tovi_semaphore_alloc(uint32_t max_count, uint32_t initial_count) {
    tovi::check_thread_context();
    // Example: max 3 with initial 1 gives count 1 and space 2. An initial count above the maximum
    // stops the system.
    tovi_check(max_count > 0 && initial_count <= max_count);
    auto* semaphore = static_cast<ToviSemaphore*>(malloc(sizeof(ToviSemaphore)));
    semaphore->semaphore = port_semaphore_create(max_count, initial_count);
    semaphore->max_count = max_count;
    return semaphore;
}

void tovi_semaphore_free(ToviSemaphore* semaphore) {
    tovi_check(semaphore);
    tovi::check_thread_context();
    // A loop still holding an item on the link must detach before the semaphore is freed.
    tovi_check(!semaphore->link.item_in && !semaphore->link.item_out);
    port_semaphore_delete(semaphore->semaphore);
    free(semaphore);
}

ToviStatus tovi_semaphore_acquire(ToviSemaphore* semaphore, ToviWait timeout) {
    tovi_check(semaphore);
    if(!tovi::timeout_allowed(timeout)) return ToviStatusErrorParameter;
    bool taken = port_semaphore_take(semaphore->semaphore, timeout);
    if(taken) tovi_event_loop_link_notify(&semaphore->link, ToviEventLoopEventOut);
    return tovi::timed_status(taken, timeout);
}

ToviStatus tovi_semaphore_release(ToviSemaphore* semaphore) {
    tovi_check(semaphore);
    // When the port refuses the give, the call returns ToviStatusErrorResource without notifying
    // watchers.
    if(!port_semaphore_give(semaphore->semaphore)) return ToviStatusErrorResource;
    tovi_event_loop_link_notify(&semaphore->link, ToviEventLoopEventIn);
    return ToviStatusOk;
}

uint32_t tovi_semaphore_get_count(ToviSemaphore* semaphore) {
    tovi_check(semaphore);
    return port_semaphore_count(semaphore->semaphore);
}

uint32_t tovi_semaphore_get_space(ToviSemaphore* semaphore) {
    tovi_check(semaphore);
    return semaphore->max_count - port_semaphore_count(semaphore->semaphore);
}

}  // extern "C"
