/*
 * Keeps each hub's subscriptions as a singly linked list with the newest at the head, guarded by
 * the hub's own normal mutex. Subscribe pushes at the head, and unsubscribe unlinks by walking
 * pointers to the links. Publish walks the list and calls each callback with the lock held, so the
 * list cannot change during a delivery.
 */
#include "tovi/core/pubsub.h"

#include <cstdlib>
#include <new>

#include "kernel_i.h"
#include "tovi/core/mutex.h"

struct ToviPubSubSubscription {
    ToviPubSubCallback callback;
    void* callback_context;
    ToviPubSubSubscription* next;
};

struct ToviPubSub {
    ToviPubSubSubscription* items;  // newest first
    // Not recursive: a callback that touches its own hub deadlocks instead of
    // changing the list under the walk.
    ToviMutex* mutex;
};

namespace {

class HubLock {
public:
    explicit HubLock(ToviPubSub* pubsub) : pubsub_(pubsub) {
        tovi_check(tovi_mutex_acquire(pubsub_->mutex, ToviWaitForever) == ToviStatusOk);
    }
    ~HubLock() { tovi_check(tovi_mutex_release(pubsub_->mutex) == ToviStatusOk); }
    HubLock(const HubLock&) = delete;
    HubLock& operator=(const HubLock&) = delete;

private:
    ToviPubSub* pubsub_;
};

}  // namespace

extern "C" {

ToviPubSub* tovi_pubsub_alloc(void) {
    auto* pubsub = static_cast<ToviPubSub*>(malloc(sizeof(ToviPubSub)));
    pubsub->mutex = tovi_mutex_alloc(ToviMutexTypeNormal);
    return pubsub;
}

ToviPubSubSubscription* tovi_pubsub_subscribe(ToviPubSub* pubsub,
                                              ToviPubSubCallback callback,
                                              void* callback_context) {
    tovi_check(pubsub);
    tovi_check(callback);
    // The node is allocated and filled before the lock is taken, which keeps heap work out of the
    // hub's locked span.
    auto* subscription =
        static_cast<ToviPubSubSubscription*>(malloc(sizeof(ToviPubSubSubscription)));
    subscription->callback = callback;
    subscription->callback_context = callback_context;
    HubLock lock(pubsub);
    subscription->next = pubsub->items;
    pubsub->items = subscription;
    return subscription;
}

void tovi_pubsub_unsubscribe(ToviPubSub* pubsub, ToviPubSubSubscription* subscription) {
    tovi_check(pubsub);
    tovi_check(subscription);
    {
        HubLock lock(pubsub);
        // Walking the address of each next field lets the same assignment unlink the head or an
        // inner node.
        ToviPubSubSubscription** link = &pubsub->items;
        while(*link && *link != subscription)
            link = &(*link)->next;
        // Reaching the end of the list means the handle is not on this hub, which stops the
        // system.
        tovi_check(*link);
        *link = subscription->next;
    }
    // The node is freed after the lock is released; it is already out of the list, so no publish
    // can reach it.
    free(subscription);
}

void tovi_pubsub_publish(ToviPubSub* pubsub, const void* message) {
    tovi_check(pubsub);
    HubLock lock(pubsub);
    for(ToviPubSubSubscription* item = pubsub->items; item; item = item->next) {
        item->callback(message, item->callback_context);
    }
}

}  // extern "C"
