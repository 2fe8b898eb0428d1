#pragma once

// The Orvo application's object and the helpers its scenes share. Used on
// the application's thread unless a comment says otherwise.

#include <mutex>

#include "main/orvo/orvo_presets.h"
#include "main/orvo/orvo_settings.h"
#include "main/orvo/orvo_timer.h"
#include "main/orvo/widgets/timer_card.h"
#include "main/orvo/widgets/transition_overlay.h"
#include "services/audio/audio.h"
#include "services/gui/gui.h"
#include "services/gui/modules/flex_layout.h"
#include "services/gui/modules/nav_bar.h"
#include "services/gui/scene_manager.h"
#include "services/status_lights/status_lights.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"

#define ORVO_TAG "Orvo"

// Scene events beside the menus' item indices (0 and 1).
typedef enum {
    OrvoCustomEventTimerTick = 100,
    OrvoCustomEventTimerModeChanged = 101,
    OrvoCustomEventTimerStateChanged = 102,
    OrvoCustomEventTimerIntervalEnded = 103,
    OrvoCustomEventTimerSequenceEnded = 104,
    OrvoCustomEventTimerToggle = 105,
    OrvoCustomEventTimerSkip = 106,
    OrvoCustomEventTimeIncrement = 107,
    OrvoCustomEventTimeDecrement = 108,
    OrvoCustomEventStartPressed = 109,
    OrvoCustomEventStartReleased = 110,
    OrvoCustomEventStartShortPressed = 111,
} OrvoCustomEvent;

// What the engine last reported, written on its thread and read on the
// application's under `OrvoApp::timer_report_lock`. Each report also sets
// its bit on the event loop, which turns it into the matching custom event
// (100 to 103) on the application's thread.
typedef struct {
    OrvoTimerTime time;
    OrvoTimerMode mode;
    OrvoTimerState state;
    bool is_force_ended;
} OrvoTimerReport;

typedef struct OrvoApp {
    ToviEventLoop* event_loop;
    ToviMessageQueue* input_queue;  // Short Back presses from the GUI thread
    ToviMessageQueue* event_queue;  // custom events from the GUI thread
    SceneManager* scene_manager;
    OrvoTimer* orvo_timer;
    StatusLights* status_lights;
    Audio* audio;
    Gui* gui;
    Widget* front_window;
    FlexLayout* back_container;
    Widget* back_window;
    TransitionOverlay* transition_overlay;
    TimerCard* timer_card;
    NavBar* nav_bar;
    OrvoSettings settings;

    std::mutex timer_report_lock;
    OrvoTimerReport timer_report;
} OrvoApp;

// Any thread. Queues `event` for the current scene. A full queue drops it
// with a warning: the senders run on the GUI thread holding its lock, and
// waiting there for the application, which may be waiting for that lock,
// would hang both.
void orvo_send_custom_event(OrvoApp* app, uint32_t event);
// Engine thread (the Timer scene's engine callback): records the event's
// payload and queues its custom event. Never waits for the application, which may
// itself be waiting for the engine; reports of one kind not yet handled
// merge into the newest.
void orvo_post_timer_event(OrvoApp* app, const OrvoTimerEvent* event);
// The engine's last report.
OrvoTimerReport orvo_get_timer_report(OrvoApp* app);

void orvo_prepare_transition(OrvoApp* app, OrvoTransitionType type);
void orvo_start_transition(OrvoApp* app);
void orvo_set_status_lights(OrvoApp* app, OrvoStatusLightsType type);
void orvo_push_location(OrvoApp* app, const char* location_name);
void orvo_pop_location(OrvoApp* app);
// A file under the application's asset folder, e.g. "sounds/countdown_tick.snd".
void orvo_play_sound(OrvoApp* app, const char* asset);
