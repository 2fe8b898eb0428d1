/*
 * Runs the timer engine as a message-driven state machine on a dedicated thread with its own event
 * loop. Each public call packs a request into a message, puts it on a one-slot queue and blocks on
 * the message's lock. The loop's queue handler drains messages, runs the handler at the message
 * type's index and only then unlocks the sender. A periodic one-second loop timer drives on_tick,
 * which counts down and calls advance at zero to pick the next state: Idle to Work, then Rest and
 * Work in turn, then back to Idle. Requests and ticks are both handled on the engine thread, which
 * is also where callbacks run.
 */
#include "orvo_timer.h"

#include <array>
#include <cstdlib>

#include "tovi/core/api_lock.h"
#include "tovi/core/check.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/event_loop_timer.h"
#include "tovi/core/log.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/thread.h"

#define TAG "OrvoTimer"

namespace {

constexpr uint32_t kStackSize = 1024;
constexpr uint32_t kTickPeriodMs = 1000;
// Bounds for snapped_remain: 300 s (5 min) and 86400 s (24 h). kMinRemainS also stops a negative
// add_time once less than 5 minutes are left.
constexpr uint32_t kMinRemainS = 300;
constexpr uint32_t kMaxRemainS = 86400;
constexpr uint32_t kInfiniteToSimpleS = 300;

}  // namespace

typedef enum {
    OrvoTimerMessageTypeStart,
    OrvoTimerMessageTypeStop,
    OrvoTimerMessageTypeGetConfig,
    OrvoTimerMessageTypeSetConfig,
    OrvoTimerMessageTypeGetState,
    OrvoTimerMessageTypeGetCycles,
    OrvoTimerMessageTypeSetCallback,
    OrvoTimerMessageTypeAddTime,
    OrvoTimerMessageTypeToggle,
    OrvoTimerMessageTypeSkip,
    OrvoTimerMessageTypeMax,
} OrvoTimerMessageTypeValue;
typedef uint8_t OrvoTimerMessageType;

typedef union {
    OrvoTimerConfig* config;
    const OrvoTimerConfig* config_c;
    OrvoTimerState* state;
    OrvoTimerCycles* cycles;
    const OrvoTimerCallbackInfo* callback_info;
    int32_t add_time_mn;
} OrvoTimerMessageData;

typedef struct {
    OrvoTimerMessageType type;
    OrvoTimerMessageData data;
    ToviApiLock lock;
} OrvoTimerMessage;

struct OrvoTimer {
    ToviThread* thread;
    ToviEventLoop* event_loop;
    ToviEventLoopTimer* timer;
    ToviMessageQueue* message_queue;
    OrvoTimerCallback callback;
    void* callback_context;
    // Work intervals finished in the current Interval sequence; advance resets it when leaving
    // Idle or outside Interval mode.
    uint32_t cycles_done;
    OrvoTimerConfig config;
    OrvoTimerTime time;
    // The running sequence's mode, copied from config.mode at each start; config.mode alone may
    // differ until then.
    OrvoTimerMode mode;
    OrvoTimerState state;
    // True while counting, including Infinite mode where no loop timer runs; add_time, toggle and
    // skip act on it.
    bool timer_running;
    // Whether the latest advance came from start or skip rather than from a countdown reaching
    // zero.
    bool next_state_forced;
    // Released by the thread once its loop exists, so a free right after
    // the alloc has a loop to stop.
    ToviApiLock ready;
};

extern "C" {

const OrvoTimerConfig orvo_timer_config_default = {
    .mode = OrvoTimerModeInterval,
    .time_mn = 20,
    .work_time_mn = 20,
    .rest_time_mn = 5,
    .cycle_count = 3,
    .enable_autostart = false,
    .enable_demo_mode = false,
};

const char* const orvo_timer_mode_names[OrvoTimerModeMax] = {"Off", "Simple", "Interval"};
const char* const orvo_timer_state_names[OrvoTimerStateMax] = {"Idle", "Work", "Rest"};

}  // extern "C"

namespace {

const char* mode_name(OrvoTimerMode mode) {
    tovi_check(mode < OrvoTimerModeMax);
    return orvo_timer_mode_names[mode];
}

const char* state_name(OrvoTimerState state) {
    tovi_check(state < OrvoTimerStateMax);
    return orvo_timer_state_names[state];
}

// Notifications: the log line goes out whether or not anyone listens.

void notify(OrvoTimer* timer, const OrvoTimerEvent& event) {
    if(timer->callback) timer->callback(&event, timer->callback_context);
}

void notify_tick(OrvoTimer* timer) {
    OrvoTimerEvent event{};
    event.type = OrvoTimerEventTypeTick;
    event.time = timer->time;
    notify(timer, event);
}

void notify_mode_changed(OrvoTimer* timer) {
    TOVI_LOG_D(TAG, "Mode changed: %s", mode_name(timer->mode));
    OrvoTimerEvent event{};
    event.type = OrvoTimerEventTypeModeChanged;
    event.mode = timer->mode;
    notify(timer, event);
}

void notify_state_changed(OrvoTimer* timer) {
    TOVI_LOG_D(TAG, "State changed: %s", state_name(timer->state));
    OrvoTimerEvent event{};
    event.type = OrvoTimerEventTypeStateChanged;
    event.state = timer->state;
    notify(timer, event);
}

void notify_interval_ended(OrvoTimer* timer) {
    TOVI_LOG_D(TAG, "Interval ended: %s", state_name(timer->state));
    OrvoTimerEvent event{};
    event.type = OrvoTimerEventTypeIntervalEnded;
    event.is_force_ended = timer->next_state_forced;
    notify(timer, event);
}

// Countdown. Infinite mode counts as running without a timer.

void countdown_start(OrvoTimer* timer) {
    timer->timer_running = true;
    if(timer->mode != OrvoTimerModeInfinite) {
        tovi_event_loop_timer_start(timer->timer, kTickPeriodMs);
    }
}

void countdown_stop(OrvoTimer* timer) {
    tovi_event_loop_timer_stop(timer->timer);
    timer->timer_running = false;
}

// Seconds for a state: Rest uses rest_time_mn, and Work uses work_time_mn in Interval mode and
// time_mn otherwise, so 25 min of work gives 1500 s. The config is read here, so new lengths take
// effect at the next state change.
uint32_t interval_length_s(const OrvoTimer* timer, OrvoTimerState state) {
    if(state == OrvoTimerStateRest) return timer->config.rest_time_mn * 60;
    if(timer->mode == OrvoTimerModeInterval) return timer->config.work_time_mn * 60;
    return timer->config.time_mn * 60;
}

// Idle and Rest lead to Work. Work leads to Rest in Interval mode while fewer than cycle_count
// work intervals are done, else to Idle.
OrvoTimerState next_state(const OrvoTimer* timer, OrvoTimerState from) {
    switch(from) {
    case OrvoTimerStateIdle:
    case OrvoTimerStateRest:
        return OrvoTimerStateWork;
    default:
        if(timer->mode == OrvoTimerModeInterval && timer->cycles_done < timer->config.cycle_count) {
            return OrvoTimerStateRest;
        }
        return OrvoTimerStateIdle;
    }
}

void advance(OrvoTimer* timer, bool force) {
    OrvoTimerState old_state = timer->state;
    TOVI_LOG_I(TAG, "Current state: %s", state_name(old_state));

    // cycles_done counts finished Work intervals before next_state reads it. With cycle_count 3:
    // Work ends, 1, Rest; Work ends, 2, Rest; Work ends, 3, and 3 < 3 fails, so Idle after three
    // Work and two Rest intervals.
    if(old_state == OrvoTimerStateIdle || timer->mode != OrvoTimerModeInterval) {
        timer->cycles_done = 0;
    } else if(old_state == OrvoTimerStateWork) {
        timer->cycles_done++;
    }

    timer->state = next_state(timer, old_state);
    // Recorded before any event so notify_interval_ended can report whether the end was forced.
    timer->next_state_forced = force;

    if(timer->state != OrvoTimerStateIdle) {
        timer->time.elapsed_s = 0;
        timer->time.remain_s = interval_length_s(timer, timer->state);
        // Forced advances (start, skip) always run the new interval; a natural end runs it only
        // with autostart.
        if(timer->config.enable_autostart || force) {
            countdown_start(timer);
            notify_state_changed(timer);
            notify_tick(timer);
            return;
        }
    }

    // Idle, or the next interval waits for a start with its full time loaded.
    countdown_stop(timer);
    notify_interval_ended(timer);
}

// Each step is at most the time left, so the count cannot pass below zero: from 90 s the ticks
// leave 30, 15, 10, 5, then one second at a time.
uint32_t demo_delta(uint32_t remain_s) {
    if(remain_s > 60) return 60;
    if(remain_s > 30) return 30;
    if(remain_s > 15) return 15;
    if(remain_s > 5) return 5;
    return 1;
}

void on_tick(void* context) {
    auto* timer = static_cast<OrvoTimer*>(context);
    // Zero is shown for one full tick; the next tick advances, so an interval ends one period
    // after reaching 0.
    if(timer->time.remain_s == 0) {
        advance(timer, false);
        return;
    }
    uint32_t delta = timer->config.enable_demo_mode ? demo_delta(timer->time.remain_s) : 1;
    timer->time.remain_s -= delta;
    timer->time.elapsed_s += delta;
    notify_tick(timer);
}

// Keeps state and cycles, switches to Simple with 300 s left and starts the loop timer, which
// Infinite mode never started.
void convert_infinite_to_simple(OrvoTimer* timer) {
    timer->mode = OrvoTimerModeSimple;
    timer->time.remain_s = kInfiniteToSimpleS;
    timer->time.elapsed_s = 0;
    countdown_start(timer);
    notify_mode_changed(timer);
    notify_state_changed(timer);
    notify_tick(timer);
}

// Snaps the time left to the grid of `step_s` in its direction, within
// 5 minutes and 24 hours.
uint32_t snapped_remain(uint32_t remain_s, int64_t step_s) {
    // Example: 1234 s with +300 gives offset 34 and 1500; with -300 it gives 1200. From 1200 with
    // -300 it gives 900, since an exact multiple moves a whole step.
    uint64_t size = static_cast<uint64_t>(std::llabs(step_s));
    uint64_t offset = remain_s % size;
    int64_t result;
    if(step_s > 0) {
        result = static_cast<int64_t>(remain_s) + (offset == 0 ? step_s : step_s - offset);
    } else {
        result = static_cast<int64_t>(remain_s) - static_cast<int64_t>(offset == 0 ? size : offset);
    }
    // Clamping after the move means a large step near 24 h stops at 86400 s and a negative one
    // never drops under 300 s.
    if(result < kMinRemainS) result = kMinRemainS;
    if(result > kMaxRemainS) result = kMaxRemainS;
    return static_cast<uint32_t>(result);
}

// Request handlers, indexed by message type.

void handle_start(OrvoTimer* timer, OrvoTimerMessageData) {
    TOVI_LOG_I(TAG, "Starting");
    // The mode is taken from config on every start, including the resume of a paused interval.
    timer->mode = timer->config.mode;
    notify_mode_changed(timer);
    // A non-Idle state here means a paused or waiting interval: it resumes with its remaining time
    // and reports state and time again.
    if(timer->state != OrvoTimerStateIdle) {
        countdown_start(timer);
        notify_state_changed(timer);
        notify_tick(timer);
        TOVI_LOG_I(TAG, "Resumed");
    } else {
        advance(timer, true);
        TOVI_LOG_I(TAG, "Started");
    }
}

void handle_stop(OrvoTimer* timer, OrvoTimerMessageData) {
    // Time and cycles_done are left as they are; the next start from Idle goes through advance,
    // which reloads the time and resets the count.
    countdown_stop(timer);
    timer->state = OrvoTimerStateIdle;
    TOVI_LOG_I(TAG, "Stopped");
}

void handle_get_config(OrvoTimer* timer, OrvoTimerMessageData data) {
    *data.config = timer->config;
}

void handle_set_config(OrvoTimer* timer, OrvoTimerMessageData data) {
    timer->config = *data.config_c;
}

void handle_get_state(OrvoTimer* timer, OrvoTimerMessageData data) {
    *data.state = timer->state;
}

void handle_get_cycles(OrvoTimer* timer, OrvoTimerMessageData data) {
    data.cycles->done_count = timer->cycles_done;
    data.cycles->total_count = timer->config.cycle_count;
}

void handle_set_callback(OrvoTimer* timer, OrvoTimerMessageData data) {
    timer->callback = data.callback_info->callback;
    timer->callback_context = data.callback_info->context;
}

void handle_add_time(OrvoTimer* timer, OrvoTimerMessageData data) {
    if(!timer->timer_running) return;
    int32_t add_time_mn = data.add_time_mn;
    // Infinite mode has no time to snap: a positive amount converts it, and any other is ignored.
    if(timer->mode == OrvoTimerModeInfinite) {
        if(add_time_mn > 0) convert_infinite_to_simple(timer);
        return;
    }
    // An amount of 0 has no grid to snap to.
    if(add_time_mn == 0) return;
    int64_t step_s = static_cast<int64_t>(add_time_mn) * 60;
    // A cut is refused once under 5 minutes, where snapping would otherwise raise the time to the
    // 300 s floor.
    if(step_s < 0 && timer->time.remain_s < kMinRemainS) return;
    timer->time.remain_s = snapped_remain(timer->time.remain_s, step_s);
    countdown_start(timer);
    notify_tick(timer);
    TOVI_LOG_I(TAG, "Interval override");
}

void handle_toggle(OrvoTimer* timer, OrvoTimerMessageData) {
    // Nothing to pause or resume without a sequence.
    if(timer->state == OrvoTimerStateIdle) return;
    if(timer->timer_running) {
        countdown_stop(timer);
        TOVI_LOG_I(TAG, "Paused");
    } else {
        countdown_start(timer);
        TOVI_LOG_I(TAG, "Resumed");
    }
}

void handle_skip(OrvoTimer* timer, OrvoTimerMessageData) {
    if(timer->timer_running) advance(timer, true);
}

using OrvoTimerMessageHandler = void (*)(OrvoTimer*, OrvoTimerMessageData);

// The order must follow OrvoTimerMessageTypeValue, as on_message_queue calls the entry at the
// message's type.
constexpr std::array<OrvoTimerMessageHandler, OrvoTimerMessageTypeMax> orvo_timer_message_handlers{
    handle_start,      handle_stop,         handle_get_config, handle_set_config, handle_get_state,
    handle_get_cycles, handle_set_callback, handle_add_time,   handle_toggle,     handle_skip,
};

void on_message_queue(void* object, void* context) {
    auto* timer = static_cast<OrvoTimer*>(context);
    tovi_check(object == timer->message_queue);
    OrvoTimerMessage message;
    // Drains without waiting so every queued message is handled per wake-up; each sender is
    // released right after its handler, callbacks included.
    while(tovi_message_queue_get(timer->message_queue, &message, 0) == ToviStatusOk) {
        tovi_check(message.type < OrvoTimerMessageTypeMax);
        orvo_timer_message_handlers[message.type](timer, message.data);
        tovi_api_lock_unlock(message.lock);
    }
}

int32_t engine_thread(void* context) {
    auto* timer = static_cast<OrvoTimer*>(context);
    // Loop, timer and subscription are created on this thread before `ready` is released, so alloc
    // returns only when requests can be served.
    timer->event_loop = tovi_event_loop_alloc();
    timer->timer = tovi_event_loop_timer_alloc(timer->event_loop, on_tick,
                                               ToviEventLoopTimerTypePeriodic, timer);
    timer->config = orvo_timer_config_default;
    tovi_event_loop_subscribe_message_queue(timer->event_loop, timer->message_queue,
                                            ToviEventLoopEventIn, on_message_queue, timer);
    tovi_api_lock_unlock(timer->ready);

    tovi_event_loop_run(timer->event_loop);

    // After the loop stops, the thread unsubscribes before freeing the queue it owns;
    // orvo_timer_free only joins and frees the thread and the struct.
    tovi_event_loop_unsubscribe(timer->event_loop, timer->message_queue);
    tovi_event_loop_timer_free(timer->timer);
    tovi_event_loop_free(timer->event_loop);
    tovi_message_queue_free(timer->message_queue);
    return 0;
}

void send(OrvoTimer* timer, OrvoTimerMessageType type, OrvoTimerMessageData data = {}) {
    tovi_check(timer);
    // A fresh locked lock per request; waiting on it keeps `data`, and anything it points to on
    // the caller's stack, alive until the handler is done.
    OrvoTimerMessage message{type, data, tovi_api_lock_alloc_locked()};
    tovi_check(tovi_message_queue_put(timer->message_queue, &message, ToviWaitForever) ==
               ToviStatusOk);
    tovi_api_lock_wait_unlock_and_free(message.lock);
}

}  // namespace

extern "C" {

OrvoTimer* orvo_timer_alloc(void) {
    auto* timer = static_cast<OrvoTimer*>(calloc(1, sizeof(OrvoTimer)));
    // The queue exists before the thread runs: a request sent at once waits.
    timer->message_queue = tovi_message_queue_alloc(1, sizeof(OrvoTimerMessage));
    // alloc blocks below until the engine thread has built its loop; the lock is then freed and
    // the field cleared.
    timer->ready = tovi_api_lock_alloc_locked();
    timer->thread = tovi_thread_alloc_ex("OrvoTimer", kStackSize, engine_thread, timer);
    tovi_thread_start(timer->thread);
    tovi_api_lock_wait_unlock_and_free(timer->ready);
    timer->ready = nullptr;
    return timer;
}

void orvo_timer_free(OrvoTimer* timer) {
    tovi_check(timer);
    // Stop is requested from the caller's thread; join waits for engine_thread's cleanup before
    // the struct is freed.
    tovi_event_loop_stop(timer->event_loop);
    tovi_thread_join(timer->thread);
    tovi_thread_free(timer->thread);
    free(timer);
}

const char* const* orvo_timer_get_mode_names(void) {
    return orvo_timer_mode_names;
}

void orvo_timer_set_callback(OrvoTimer* timer, OrvoTimerCallback callback, void* context) {
    OrvoTimerCallbackInfo info{callback, context};
    OrvoTimerMessageData data;
    data.callback_info = &info;
    send(timer, OrvoTimerMessageTypeSetCallback, data);
}

OrvoTimerState orvo_timer_get_state(OrvoTimer* timer) {
    OrvoTimerState state = OrvoTimerStateIdle;
    OrvoTimerMessageData data;
    data.state = &state;
    send(timer, OrvoTimerMessageTypeGetState, data);
    return state;
}

void orvo_timer_get_cycles(OrvoTimer* timer, OrvoTimerCycles* cycles) {
    tovi_check(cycles);
    OrvoTimerMessageData data;
    data.cycles = cycles;
    send(timer, OrvoTimerMessageTypeGetCycles, data);
}

void orvo_timer_get_config(OrvoTimer* timer, OrvoTimerConfig* config) {
    tovi_check(config);
    OrvoTimerMessageData data;
    data.config = config;
    send(timer, OrvoTimerMessageTypeGetConfig, data);
}

void orvo_timer_set_config(OrvoTimer* timer, const OrvoTimerConfig* config) {
    tovi_check(config);
    OrvoTimerMessageData data;
    data.config_c = config;
    send(timer, OrvoTimerMessageTypeSetConfig, data);
}

void orvo_timer_start(OrvoTimer* timer) {
    send(timer, OrvoTimerMessageTypeStart);
}

void orvo_timer_stop(OrvoTimer* timer) {
    send(timer, OrvoTimerMessageTypeStop);
}

void orvo_timer_toggle(OrvoTimer* timer) {
    send(timer, OrvoTimerMessageTypeToggle);
}

void orvo_timer_skip(OrvoTimer* timer) {
    send(timer, OrvoTimerMessageTypeSkip);
}

void orvo_timer_add_time(OrvoTimer* timer, int32_t time_mn) {
    OrvoTimerMessageData data;
    data.add_time_mn = time_mn;
    send(timer, OrvoTimerMessageTypeAddTime, data);
}

}  // extern "C"
