#pragma once

// What an event loop knows about an object it watches: the link back to the
// subscriptions watching it, and the contract of the object's type.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviEventLoopEventIn = 0x00000001U,   // data available / can take
    ToviEventLoopEventOut = 0x00000002U,  // space available / can give
    ToviEventLoopEventMask = 0x00000003U,
    ToviEventLoopEventFlagEdge = 0x00000004U,  // edge-triggered
    ToviEventLoopEventFlagOnce = 0x00000008U,  // removed after the first callback
    ToviEventLoopEventFlagMask = 0xFFFFFFFCU,
    ToviEventLoopEventReserved = 0xFFFFFFFFU,
} ToviEventLoopEvent;

typedef struct ToviEventLoopItem ToviEventLoopItem;

// Every watchable object carries one; both null when nobody watches it.
typedef struct {
    ToviEventLoopItem* item_in;
    ToviEventLoopItem* item_out;
} ToviEventLoopLink;

typedef struct {
    ToviEventLoopLink* (*get_link)(void* object);
    // Whether the condition of `event` (In or Out) holds now.
    bool (*get_level)(void* object, ToviEventLoopEvent event);
} ToviEventLoopContract;

// Called by a watchable object after a state change, with In or Out (any
// other value stops the system). Any context.
void tovi_event_loop_link_notify(ToviEventLoopLink* link, ToviEventLoopEvent event);

#ifdef __cplusplus
}
#endif
