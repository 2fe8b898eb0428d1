#pragma once

// Publish/subscribe hubs: subscribers' callbacks run synchronously in the
// publisher's thread, newest subscription first, with the hub's lock held.
// A callback must therefore not subscribe, unsubscribe or publish on the
// same hub; it copies the message and hands it to its own thread.

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*ToviPubSubCallback)(const void* message, void* context);

typedef struct ToviPubSub ToviPubSub;
typedef struct ToviPubSubSubscription ToviPubSubSubscription;

// Hubs live as long as their owner service: there is no free.
ToviPubSub* tovi_pubsub_alloc(void);
// Callback required; returns the handle for unsubscribe.
ToviPubSubSubscription* tovi_pubsub_subscribe(ToviPubSub* pubsub,
                                              ToviPubSubCallback callback,
                                              void* callback_context);
// A handle that is not subscribed stops the system.
void tovi_pubsub_unsubscribe(ToviPubSub* pubsub, ToviPubSubSubscription* subscription);
void tovi_pubsub_publish(ToviPubSub* pubsub, const void* message);

#ifdef __cplusplus
}
#endif
