/*
 * Wraps a kernel port queue so that an event loop can watch it. The contract gives the loop the
 * queue's link and a level test: In holds while a message waits, and Out holds while a slot is
 * free. A successful put notifies In watchers and a successful get notifies Out watchers, so the
 * loop learns of each change without polling.
 */
#include "tovi/core/message_queue.h"

#include <cstdlib>

#include "kernel_i.h"
#include "kernel_port.h"

struct ToviMessageQueue {
    PortQueue* queue;
    ToviEventLoopLink link;
};

namespace {

ToviEventLoopLink* get_link(void* object) {
    return &static_cast<ToviMessageQueue*>(object)->link;
}

bool get_level(void* object, ToviEventLoopEvent event) {
    auto* queue = static_cast<ToviMessageQueue*>(object);
    if(event == ToviEventLoopEventIn) return tovi_message_queue_get_count(queue) > 0;
    if(event == ToviEventLoopEventOut) return tovi_message_queue_get_space(queue) > 0;
    // A queue has only the In and Out levels; any other event stops the system.
    tovi_crash(nullptr);
}

}  // namespace

extern "C" {

const ToviEventLoopContract tovi_message_queue_event_loop_contract = {get_link, get_level};

ToviMessageQueue* tovi_message_queue_alloc(uint32_t msg_count, uint32_t msg_size) {
    tovi::check_thread_context();
    tovi_check(msg_count > 0 && msg_size > 0);
    auto* queue = static_cast<ToviMessageQueue*>(malloc(sizeof(ToviMessageQueue)));
    // The link is not set here. It starts empty because the heap zero-fills every block, and the
    // check in tovi_message_queue_free depends on that.
    queue->queue = port_queue_create(msg_count, msg_size);
    return queue;
}

void tovi_message_queue_free(ToviMessageQueue* queue) {
    tovi_check(queue);
    tovi::check_thread_context();
    tovi_check(!queue->link.item_in && !queue->link.item_out);
    port_queue_delete(queue->queue);
    free(queue);
}

ToviStatus tovi_message_queue_put(ToviMessageQueue* queue, const void* msg, ToviWait timeout) {
    tovi_check(queue);
    if(!msg || !tovi::timeout_allowed(timeout)) return ToviStatusErrorParameter;
    bool sent = port_queue_send(queue->queue, msg, timeout);
    // Watchers are notified only on success, so a put that times out leaves them as they were.
    if(sent) tovi_event_loop_link_notify(&queue->link, ToviEventLoopEventIn);
    return tovi::timed_status(sent, timeout);
}

ToviStatus tovi_message_queue_get(ToviMessageQueue* queue, void* msg, ToviWait timeout) {
    tovi_check(queue);
    if(!msg || !tovi::timeout_allowed(timeout)) return ToviStatusErrorParameter;
    bool received = port_queue_receive(queue->queue, msg, timeout);
    if(received) tovi_event_loop_link_notify(&queue->link, ToviEventLoopEventOut);
    return tovi::timed_status(received, timeout);
}

uint32_t tovi_message_queue_get_count(ToviMessageQueue* queue) {
    tovi_check(queue);
    return static_cast<uint32_t>(port_queue_count(queue->queue));
}

uint32_t tovi_message_queue_get_space(ToviMessageQueue* queue) {
    tovi_check(queue);
    return static_cast<uint32_t>(port_queue_spaces(queue->queue));
}

}  // extern "C"
