#pragma once

// The input service object, for the service body, the command and tests,
// which run one service per test over a hub that outlives it.

#include "input.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/semaphore.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct InputPinState {
    ToviEventLoopTimer* press_timer;  // periodic, 150 ms while held
    uint32_t sequence;                // number of the current press
    InputKey key;
    volatile uint8_t press_counter;  // timer ticks seen during the press, at most 2
    Input* input;
} InputPinState;

// Key edges waiting for the input thread, in the order they happened.
#define INPUT_ACTION_QUEUE_LENGTH 64

typedef enum {
    InputEdgePress = 1,
    InputEdgeRelease = 2,
} InputEdge;

typedef struct {
    InputKey key;
    uint8_t edges;  // InputEdge bits; a toggle carries both
} InputKeyAction;

struct Input {
    ToviPubSub* event_pubsub;
    ToviEventLoop* event_loop;
    ToviMessageQueue* request_queue;  // InputRequest pointers
    InputPinState pin_states[InputKeyMAX];
    volatile uint32_t sequence;  // the last press number handed out
    InputAbsoluteState absolute_state;

    // A ring of key actions, changed inside critical sections. Its free
    // slots are counted by `action_slots`, so that a reporter thread can wait
    // for room instead of losing an action.
    InputKeyAction actions[INPUT_ACTION_QUEUE_LENGTH];
    uint32_t action_head;   // next to take
    uint32_t action_count;  // waiting
    ToviSemaphore* action_slots;
    volatile uint32_t actions_dropped;  // by interrupt callers that found no room
};

typedef enum {
    InputRequestTypeGetAbsState = 0,
} InputRequestType;

typedef struct {
    InputRequestType type;
    ToviApiLock lock;
    InputAbsoluteState absolute_state;  // the answer
} InputRequest;

// Everything but the records and the intercom; the calling thread owns the
// loop. Publishes on `event_pubsub`, which outlives the service.
Input* input_alloc(ToviPubSub* event_pubsub);
// After the loop has stopped, in the owning thread.
void input_free(Input* input);

// The receiver of the intercom's input channel (runs in its receive thread).
void input_on_report(const void* data, size_t size, void* context);

#ifdef __cplusplus
}
#endif
