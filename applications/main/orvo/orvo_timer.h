#pragma once

// The Orvo timer engine: the state of one focus sequence (Work and Rest
// intervals, the time left, the work intervals done, running or paused). It
// lives on its own "OrvoTimer" thread; every call below is a synchronous
// request that returns once the engine has handled it, including every
// callback the request caused. Events reach the owner through one callback,
// on the engine thread; the callback must not call back into the engine.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    OrvoTimerModeInfinite = 0,
    OrvoTimerModeSimple = 1,
    OrvoTimerModeInterval = 2,
    OrvoTimerModeMax = 3,
} OrvoTimerModeValue;
typedef uint8_t OrvoTimerMode;

typedef enum {
    OrvoTimerStateIdle = 0,
    OrvoTimerStateWork = 1,
    OrvoTimerStateRest = 2,
    OrvoTimerStateMax = 3,
} OrvoTimerStateValue;
typedef uint8_t OrvoTimerState;

typedef struct {
    OrvoTimerMode mode;     // taken by the next start
    uint32_t time_mn;       // Work length in Simple and Infinite mode
    uint32_t work_time_mn;  // Work length in Interval mode
    uint32_t rest_time_mn;  // Rest length
    uint32_t cycle_count;   // Work intervals of an Interval sequence
    bool enable_autostart;  // start the next interval at the natural end of one
    bool enable_demo_mode;  // count down in large steps
} OrvoTimerConfig;

typedef struct {
    uint32_t elapsed_s;
    uint32_t remain_s;
} OrvoTimerTime;

typedef struct {
    uint32_t done_count;
    uint32_t total_count;
} OrvoTimerCycles;

typedef enum {
    OrvoTimerEventTypeTick = 0,
    OrvoTimerEventTypeModeChanged = 1,
    OrvoTimerEventTypeStateChanged = 2,
    OrvoTimerEventTypeIntervalEnded = 3,
    OrvoTimerEventTypeMax = 4,
} OrvoTimerEventTypeValue;
typedef uint8_t OrvoTimerEventType;

typedef struct {
    OrvoTimerEventType type;
    union {
        OrvoTimerTime time;    // Tick
        OrvoTimerMode mode;    // ModeChanged
        OrvoTimerState state;  // StateChanged
        bool is_force_ended;   // IntervalEnded
    };
} OrvoTimerEvent;

typedef void (*OrvoTimerCallback)(const OrvoTimerEvent* event, void* context);

typedef struct {
    OrvoTimerCallback callback;
    void* context;
} OrvoTimerCallbackInfo;

typedef struct OrvoTimer OrvoTimer;

// Mode Interval, 20 min, 20 min work, 5 min rest, 3 cycles, both switches off.
extern const OrvoTimerConfig orvo_timer_config_default;
// Display names by mode: "Off", "Simple", "Interval".
extern const char* const orvo_timer_mode_names[OrvoTimerModeMax];
// Log names by state: "Idle", "Work", "Rest".
extern const char* const orvo_timer_state_names[OrvoTimerStateMax];

// Creates the engine and starts its thread; requests may follow at once.
OrvoTimer* orvo_timer_alloc(void);
// Stops the engine's loop, joins its thread and frees everything.
void orvo_timer_free(OrvoTimer* timer);

const char* const* orvo_timer_get_mode_names(void);

// A null callback stops the events: none arrives after this returns.
void orvo_timer_set_callback(OrvoTimer* timer, OrvoTimerCallback callback, void* context);
OrvoTimerState orvo_timer_get_state(OrvoTimer* timer);
void orvo_timer_get_cycles(OrvoTimer* timer, OrvoTimerCycles* cycles);
void orvo_timer_get_config(OrvoTimer* timer, OrvoTimerConfig* config);
// The mode applies at the next start, lengths at the next state change, the
// cycle count at the next end of a Work interval, the switches at once.
void orvo_timer_set_config(OrvoTimer* timer, const OrvoTimerConfig* config);

// From Idle: a new sequence at Work. Otherwise: resumes the sequence as it stands.
void orvo_timer_start(OrvoTimer* timer);
// Back to Idle without any event.
void orvo_timer_stop(OrvoTimer* timer);
// Pauses a running countdown or resumes a paused one; no event.
void orvo_timer_toggle(OrvoTimer* timer);
// Ends the current interval at once; only while the countdown runs.
void orvo_timer_skip(OrvoTimer* timer);
// Moves the time left to the next (or previous) multiple of `time_mn`
// minutes, within 5 minutes and 24 hours; only while the countdown runs. In
// Infinite mode a positive amount turns the sequence into a 5-minute Simple one.
void orvo_timer_add_time(OrvoTimer* timer, int32_t time_mn);

#ifdef __cplusplus
}
#endif
