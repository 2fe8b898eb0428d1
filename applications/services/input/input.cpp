/*
 * Turns coprocessor reports and injected key edges into timed key events. Producers such as the
 * intercom receive thread, interrupts or other threads put key actions into a fixed ring. The ring
 * is guarded by critical sections and by a semaphore that counts free slots, and each put raises
 * one custom event. The service's event loop drains the ring in order, numbers each press, runs a
 * periodic timer per key to emit Long and Repeat, publishes every event on the hub and keeps the
 * absolute button and switch state. Other threads read that state by posting a request to the loop
 * and waiting on its lock.
 */
#include "input.h"

#include <stdlib.h>

#include <string.h>

#include <array>
#include <new>

#include "input_i.h"
#include "services/intercom/intercom.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"

namespace {

constexpr const char* kTag = "Input";
constexpr uint32_t kRequestQueueLength = 4;
// One tick period: with kLongTicks at 2, a held key reads Long at 300 ms and then Repeat every 150
// ms.
constexpr uint32_t kPressTickMs = 150;
// Ticks of a held key: at the second Long, after it Repeat every tick.
constexpr uint8_t kLongTicks = 2;

// Indexed directly by key value, so the names must follow InputKey's order.
constexpr std::array<const char*, InputKeyMAX> kKeyNames = {
    "InputKeyUp",     "InputKeyDown", "InputKeyRight", "InputKeyLeft",
    "InputKeyOk",     "InputKeyBack", "InputKeyStart", "InputKeyOrvo",
    "InputKeyStatus", "InputKeyOff",  "InputKeyApps",  "InputKeySettings",
};
constexpr std::array<const char*, InputTypeMAX> kTypeNames = {
    "InputTypePress", "InputTypeRelease", "InputTypeShort", "InputTypeLong", "InputTypeRepeat",
};

// The one custom event bit: key actions wait in the ring.
constexpr uint32_t kActionsQueued = 1;
// handle_action applies the press edge before the release edge, so a toggle is a whole click.
constexpr uint8_t kToggle = InputEdgePress | InputEdgeRelease;

void check_key(InputKey key) {
    tovi_check(key < InputKeyMAX);
}

void publish(Input* input, InputKey key, InputType type, uint32_t sequence) {
    InputEvent event = {key, type, 0, sequence};
    TOVI_LOG_D(kTag, "key: %s type: %s sequence: %lu", input_get_key_name(key),
               input_get_type_name(type), static_cast<unsigned long>(sequence));
    tovi_pubsub_publish(input->event_pubsub, &event);
}

// Button bits follow InputButtonMask, e.g. releasing Start clears 1 << (6 - 4) = 4. A switch key
// records its position only on press, e.g. Apps (10) - Orvo (7) = 3, InputSwitchPositionApps.
// Encoder and arrow keys leave the state alone.
void update_absolute_state(Input* input, InputKey key, InputType type) {
    tovi_check(type == InputTypePress || type == InputTypeRelease);
    if(key >= InputKeyOk && key <= InputKeyStart) {
        auto mask = static_cast<uint8_t>(1U << (key - InputKeyOk));
        if(type == InputTypePress) {
            input->absolute_state.buttons |= mask;
        } else {
            input->absolute_state.buttons &= static_cast<uint8_t>(~mask);
        }
    } else if(key >= InputKeyOrvo && key <= InputKeySettings && type == InputTypePress) {
        input->absolute_state.switch_position =
            static_cast<InputSwitchPosition>(key - InputKeyOrvo);
    }
}

// The counter goes 0 to 1 with no event, then 1 to 2 with Long, then stays pinned at 2 so every
// later tick is a Repeat. Staying at kLongTicks also tells the release that a Long was sent.
void on_press_tick(void* context) {
    auto* pin = static_cast<InputPinState*>(context);
    uint8_t counter = static_cast<uint8_t>(pin->press_counter + 1);
    if(counter == kLongTicks) {
        publish(pin->input, pin->key, InputTypeLong, pin->sequence);
    } else if(counter > kLongTicks) {
        counter = kLongTicks;
        publish(pin->input, pin->key, InputTypeRepeat, pin->sequence);
    }
    pin->press_counter = counter;
}

// A press takes the next service-wide number and keeps it in the pin, so the Long, Repeat, Short
// and Release of that press carry it too. Short goes out only when fewer than two ticks passed,
// i.e. on a release before 300 ms.
void handle_action(Input* input, InputKeyAction action) {
    InputKey key = action.key;
    InputPinState& pin = input->pin_states[key];
    if(action.edges & InputEdgePress) {
        input->sequence = input->sequence + 1;
        pin.sequence = input->sequence;
        publish(input, key, InputTypePress, pin.sequence);
        tovi_event_loop_timer_start(pin.press_timer, kPressTickMs);
        update_absolute_state(input, key, InputTypePress);
    }
    if(action.edges & InputEdgeRelease) {
        tovi_event_loop_timer_stop(pin.press_timer);
        if(pin.press_counter < kLongTicks) publish(input, key, InputTypeShort, pin.sequence);
        pin.press_counter = 0;
        publish(input, key, InputTypeRelease, pin.sequence);
        update_absolute_state(input, key, InputTypeRelease);
    }
}

// Pops the oldest action, and gives its slot back only after the entry is copied out, so a waiting
// producer cannot overwrite it. On an empty ring it returns false and leaves `action` untouched.
bool take_action(Input* input, InputKeyAction& action) {
    TOVI_CRITICAL_ENTER();
    bool taken = input->action_count > 0;
    if(taken) {
        action = input->actions[input->action_head];
        input->action_head = (input->action_head + 1) % INPUT_ACTION_QUEUE_LENGTH;
        input->action_count--;
    }
    TOVI_CRITICAL_EXIT();
    if(taken) tovi_check(tovi_semaphore_release(input->action_slots) == ToviStatusOk);
    return taken;
}

// Input thread. Actions are handled one at a time in the order they came, so
// that a burst of clicks or encoder steps gives one press each; a toggle's
// press goes before its release, so it reads Press, Short, Release.
void on_key_events(uint32_t, void* context) {
    auto* input = static_cast<Input*>(context);
    TOVI_CRITICAL_ENTER();
    // Read and zeroed in one critical section, so losses counted meanwhile are reported in the
    // next round.
    uint32_t dropped = input->actions_dropped;
    input->actions_dropped = 0;
    TOVI_CRITICAL_EXIT();
    if(dropped) {
        TOVI_LOG_W(kTag, "Key actions lost, queue full: %lu", static_cast<unsigned long>(dropped));
    }
    for(InputKeyAction action; take_action(input, action);)
        handle_action(input, action);
}

enum class Room { Wait, DropWhenFull };

// Any thread; from an interrupt with DropWhenFull only.
void queue_action(Input* input, InputKey key, uint8_t edges, Room room) {
    tovi_check(input);
    check_key(key);
    // Wait blocks until the input thread frees a slot; a zero wait tries once and counts a loss.
    ToviWait wait = room == Room::Wait ? ToviWaitForever : 0;
    if(tovi_semaphore_acquire(input->action_slots, wait) != ToviStatusOk) {
        TOVI_CRITICAL_ENTER();
        input->actions_dropped = input->actions_dropped + 1;
        TOVI_CRITICAL_EXIT();
    } else {
        TOVI_CRITICAL_ENTER();
        // The tail sits `count` past the head and wraps, e.g. head 62 with 3 waiting writes slot
        // 1.
        uint32_t tail = (input->action_head + input->action_count) % INPUT_ACTION_QUEUE_LENGTH;
        input->actions[tail] = InputKeyAction{key, edges};
        input->action_count++;
        TOVI_CRITICAL_EXIT();
    }
    // Raised even after a drop, so the loop wakes and logs the loss.
    tovi_event_loop_set_custom_event(input->event_loop, kActionsQueued);
}

// The loop calls this when the queue has data, so a get with no wait finds the pointer. The
// request lives on the caller's stack, so the answer is written before the unlock that lets the
// caller return.
void on_request(void* object, void* context) {
    auto* input = static_cast<Input*>(context);
    InputRequest* request = nullptr;
    tovi_check(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &request, 0) ==
               ToviStatusOk);
    tovi_check(request->type == InputRequestTypeGetAbsState);
    request->absolute_state = input->absolute_state;
    tovi_api_lock_unlock(request->lock);
}

}  // namespace

extern "C" {

Input* input_alloc(ToviPubSub* event_pubsub) {
    tovi_check(event_pubsub);
    // Value-initialised, so the counters, the ring and the absolute state start at zero.
    auto* input = new(malloc(sizeof(Input))) Input{};
    input->event_pubsub = event_pubsub;
    input->event_loop = tovi_event_loop_alloc();
    input->request_queue = tovi_message_queue_alloc(kRequestQueueLength, sizeof(InputRequest*));
    tovi_event_loop_subscribe_message_queue(input->event_loop, input->request_queue,
                                            ToviEventLoopEventIn, on_request, input);
    // Each timer's context is the pin inside the Input block, whose address stays fixed until
    // input_free.
    for(uint8_t k = 0; k < InputKeyMAX; k++) {
        InputPinState& pin = input->pin_states[k];
        pin.key = static_cast<InputKey>(k);
        pin.input = input;
        pin.press_timer = tovi_event_loop_timer_alloc(input->event_loop, on_press_tick,
                                                      ToviEventLoopTimerTypePeriodic, &pin);
    }
    input->action_slots =
        tovi_semaphore_alloc(INPUT_ACTION_QUEUE_LENGTH, INPUT_ACTION_QUEUE_LENGTH);
    tovi_event_loop_set_custom_event_callback(input->event_loop, on_key_events, input);
    return input;
}

void input_free(Input* input) {
    tovi_check(input);
    for(InputPinState& pin : input->pin_states)
        tovi_event_loop_timer_free(pin.press_timer);
    tovi_event_loop_unsubscribe(input->event_loop, input->request_queue);
    tovi_message_queue_free(input->request_queue);
    tovi_semaphore_free(input->action_slots);
    tovi_event_loop_free(input->event_loop);
    free(input);
}

void input_on_report(const void* data, size_t size, void* context) {
    auto* input = static_cast<Input*>(context);
    // The report is copied out because `data` need not be aligned for the union.
    tovi_assert(size == sizeof(InputCommonEvent));
    InputCommonEvent report;
    memcpy(&report, data, sizeof(report));
    switch(report.device) {
    case InputDeviceButton: {
        // Codes past Start are ignored; the rest map in order from Ok, e.g. Back (1) becomes
        // InputKeyBack (5).
        if(report.button.button > InputButtonStart) return;
        auto key = static_cast<InputKey>(InputKeyOk + static_cast<int>(report.button.button));
        if(report.button.action == InputActionPress) {
            queue_action(input, key, InputEdgePress, Room::Wait);
        } else if(report.button.action == InputActionRelease) {
            queue_action(input, key, InputEdgeRelease, Room::Wait);
        }
        break;
    }
    case InputDeviceSwitch:
        if(report.switch_position.position > InputSwitchPositionSettings) return;
        queue_action(
            input,
            static_cast<InputKey>(InputKeyOrvo + static_cast<int>(report.switch_position.position)),
            kToggle, Room::Wait);
        break;
    // Only a positive count selects Up, so a report of zero steps reads as Down.
    case InputDeviceEncoder:
        // One toggle per report, whatever the number of steps.
        queue_action(input, report.encoder_steps > 0 ? InputKeyUp : InputKeyDown, kToggle,
                     Room::Wait);
        break;
    default:
        break;
    }
}

InputAbsoluteState input_get_absolute_state(Input* input) {
    tovi_check(input);
    // The lock starts locked; the wait below returns once on_request has filled `absolute_state`
    // and unlocked it.
    InputRequest request = {InputRequestTypeGetAbsState, tovi_api_lock_alloc_locked(), {}};
    InputRequest* pointer = &request;
    tovi_check(tovi_message_queue_put(input->request_queue, &pointer, ToviWaitForever) ==
               ToviStatusOk);
    tovi_api_lock_wait_unlock_and_free(request.lock);
    return request.absolute_state;
}

// These may be called from interrupts, so they never wait: with the ring
// full the action is dropped and counted. The coprocessor's reports wait for
// room instead (input_on_report), holding the link back.
void input_key_press(Input* input, InputKey key) {
    queue_action(input, key, InputEdgePress, Room::DropWhenFull);
}

void input_key_release(Input* input, InputKey key) {
    queue_action(input, key, InputEdgeRelease, Room::DropWhenFull);
}

void input_key_toggle(Input* input, InputKey key) {
    queue_action(input, key, kToggle, Room::DropWhenFull);
}

const char* input_get_key_name(InputKey key) {
    check_key(key);
    return kKeyNames[key];
}

const char* input_get_type_name(InputType type) {
    tovi_check(type < InputTypeMAX);
    return kTypeNames[type];
}

int32_t input_srv(void*) {
    // Reports that arrive before the loop runs wait in the ring. Once the ring holds 64 actions,
    // the intercom receive thread blocks until the loop starts draining.
    Input* input = input_alloc(tovi_pubsub_alloc());
    tovi_record_create(RECORD_INPUT_EVENTS, input->event_pubsub);
    auto* intercom = static_cast<Intercom*>(tovi_record_open(RECORD_INTERCOM));
    intercom_set_rx_callback(intercom, IntercomChannelInput, input_on_report, input);
    tovi_record_create(RECORD_INPUT, input);
    tovi_event_loop_run(input->event_loop);
    return 0;
}

}  // extern "C"
