// The countdown: indicator and time on the front with the progress bar in
// Interval mode, the timer card on the back; pause, skip and adding time.

#include "main/orvo/helpers/run_later.h"
#include "main/orvo/scenes/orvo_scene_common.h"
#include "main/orvo/widgets/pause_overlay.h"
#include "main/orvo/widgets/progress_bar.h"
#include "main/orvo/widgets/timer_indicator.h"
#include "main/orvo/widgets/timer_label.h"
#include "tovi/core/check.h"

namespace {

constexpr int32_t kRowSpacing = 2;
constexpr int32_t kBarX = 1;
constexpr int32_t kBarY = 15;
constexpr uint32_t kEndPauseMs = 1000;
// Each Up or Down press changes the time by 5 minutes.
constexpr int32_t kTimeStepMn = 5;
// On each tick with 1 to 3 s left the tick sound plays; at 0 the finish sound plays instead.
constexpr uint32_t kTickSoundFromS = 3;

// timer_mode, timer_time and timer_state are copied from the engine's reports. run_later is
// non-null while a delayed switch waits, and is_paused follows the Start toggles.
struct OrvoSceneTimer {
    FlexLayout* front_flex;
    TimerIndicator* timer_indicator;
    TimerLabel* timer_label;
    ProgressBar* progress_bar;
    PauseOverlay* pause_overlay;
    RunLater* run_later;
    OrvoTimerMode timer_mode;
    OrvoTimerTime timer_time;
    OrvoTimerState timer_state;
    bool is_paused;
    bool is_force_ended;
};

// Engine thread: only the hand-over to the application's thread.
void on_engine_event(const OrvoTimerEvent* event, void* context) {
    orvo_post_timer_event(static_cast<OrvoApp*>(context), event);
}

// GUI thread.
bool on_input(const InputEvent* event, void* context) {
    // Only Short presses map to an action; other input types are not consumed.
    if(event->type != InputTypeShort) return false;
    uint32_t custom;
    switch(event->key) {
    case InputKeyUp:
        custom = OrvoCustomEventTimeIncrement;
        break;
    case InputKeyDown:
        custom = OrvoCustomEventTimeDecrement;
        break;
    case InputKeyOk:
        custom = OrvoCustomEventTimerSkip;
        break;
    case InputKeyStart:
        custom = OrvoCustomEventTimerToggle;
        break;
    default:
        return false;
    }
    orvo_send_custom_event(static_cast<OrvoApp*>(context), custom);
    return true;
}

// Lights are off while paused and follow the interval otherwise. In Idle they are left as they
// were.
void update_lights(OrvoApp* app, const OrvoSceneTimer* state) {
    if(state->is_paused) {
        orvo_set_status_lights(app, OrvoStatusLightsTypeOff);
    } else if(state->timer_state == OrvoTimerStateWork) {
        orvo_set_status_lights(app, OrvoStatusLightsTypeWork);
    } else if(state->timer_state == OrvoTimerStateRest) {
        orvo_set_status_lights(app, OrvoStatusLightsTypeRest);
    }
}

void on_tick(OrvoApp* app, OrvoSceneTimer* state) {
    // Reads the engine's current report rather than values carried by the event.
    state->timer_time = orvo_get_timer_report(app).time;
    const OrvoTimerTime& time = state->timer_time;
    gui_lock(app->gui);
    // The bar is updated only while it is visible, which on_mode_changed ties to a counting mode.
    if(widget_is_visible(progress_bar_get_base(state->progress_bar))) {
        // Widened before adding so that the sum cannot wrap; a zero total shows an empty bar. For
        // example, 90 s elapsed and 210 s left gives 90 / 300 = 0.3.
        const uint64_t total = uint64_t(time.elapsed_s) + time.remain_s;
        progress_bar_set_value(state->progress_bar,
                               total ? float(time.elapsed_s) / float(total) : 0.0f);
    }
    timer_label_set_time(state->timer_label, time.remain_s);
    timer_card_set_time(app->timer_card, time.remain_s);
    gui_unlock(app->gui);
    if(time.remain_s == 0) {
        orvo_play_sound(app, "sounds/countdown_finish.snd");
    } else if(time.remain_s <= kTickSoundFromS) {
        orvo_play_sound(app, "sounds/countdown_tick.snd");
    }
}

void on_mode_changed(OrvoApp* app, OrvoSceneTimer* state) {
    state->timer_mode = orvo_get_timer_report(app).mode;
    // Infinite mode has no countdown, so the label, the bar and the card's time are all hidden.
    const bool counting = state->timer_mode != OrvoTimerModeInfinite;
    int32_t x = 0;
    int32_t y = 0;
    // Row offsets: Infinite (1, 1), Simple (0, 1), and Interval stays at (0, 0).
    if(state->timer_mode == OrvoTimerModeInfinite) {
        x = 1;
        y = 1;
    } else if(state->timer_mode == OrvoTimerModeSimple) {
        y = 1;
    }
    gui_lock(app->gui);
    widget_set_pos(flex_layout_get_base(state->front_flex), x, y);
    widget_set_visible(timer_label_get_base(state->timer_label), counting);
    widget_set_visible(progress_bar_get_base(state->progress_bar), counting);
    timer_card_show_time(app->timer_card, counting);
    gui_unlock(app->gui);
}

void on_state_changed(OrvoApp* app, OrvoSceneTimer* state) {
    state->timer_state = orvo_get_timer_report(app).state;
    gui_lock(app->gui);
    if(state->timer_state == OrvoTimerStateWork) {
        // Infinite mode uses the big Work indicator. Interval also chooses the first bar preset
        // for Work; Rest uses the second.
        if(state->timer_mode == OrvoTimerModeInfinite) {
            timer_indicator_set_state(state->timer_indicator, TimerIndicatorStateWorkBig);
        } else {
            timer_indicator_set_state(state->timer_indicator, TimerIndicatorStateWork);
            if(state->timer_mode == OrvoTimerModeInterval) {
                progress_bar_set_preset(state->progress_bar, &orvo_progress_bar[0]);
            }
        }
    } else if(state->timer_state == OrvoTimerStateRest) {
        // Rest exists only in Interval mode, and the check enforces that.
        tovi_check(state->timer_mode == OrvoTimerModeInterval);
        timer_indicator_set_state(state->timer_indicator, TimerIndicatorStateRest);
        progress_bar_set_preset(state->progress_bar, &orvo_progress_bar[1]);
    }
    gui_unlock(app->gui);
    update_lights(app, state);
}

// Runs at once on a forced end and otherwise through run_later after kEndPauseMs. The transition
// is Skip when forced, RestDone after Rest, and WorkDone otherwise; Interval mode goes to Progress
// and the other modes go to Next.
void switch_after_interval(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneTimer>(app);
    OrvoTransitionType transition = OrvoTransitionTypeWorkDone;
    if(state->is_force_ended) {
        transition = OrvoTransitionTypeSkip;
    } else if(state->timer_state == OrvoTimerStateRest) {
        transition = OrvoTransitionTypeRestDone;
    }
    orvo_prepare_transition(app, transition);
    scene_manager_next_scene(app->scene_manager, state->timer_mode == OrvoTimerModeInterval
                                                     ? OrvoAppSceneIdProgress
                                                     : OrvoAppSceneIdNext);
}

void on_interval_ended(OrvoApp* app, OrvoSceneTimer* state) {
    // One delayed switch at a time: a second end while it waits is dropped.
    if(state->run_later) return;
    // The report tells whether a skip ended the interval; that decides between an immediate switch
    // and the 1 s pause.
    state->is_force_ended = orvo_get_timer_report(app).is_force_ended;
    if(state->is_force_ended) {
        switch_after_interval(app);
    } else {
        state->run_later = run_later(app->event_loop, switch_after_interval, app, kEndPauseMs);
    }
}

void toggle_pause(OrvoApp* app, OrvoSceneTimer* state) {
    // The scene's flag and the display change first, and the engine toggles last. The flag and the
    // engine must both start unpaused, and on_exit resets the flag.
    state->is_paused = !state->is_paused;
    gui_lock(app->gui);
    pause_overlay_show(state->pause_overlay, state->is_paused);
    timer_card_show_header(app->timer_card, !state->is_paused);
    AnimImage* indicator = timer_indicator_get_anim_image(state->timer_indicator);
    if(state->is_paused) {
        anim_image_stop(indicator);
    } else {
        anim_image_start(indicator);
    }
    gui_unlock(app->gui);
    update_lights(app, state);
    orvo_timer_toggle(app->orvo_timer);
}

void skip(OrvoApp* app, const OrvoSceneTimer* state) {
    // Skipping applies only to a running Interval timer; other modes and a paused timer ignore OK.
    if(state->timer_mode != OrvoTimerModeInterval || state->is_paused) return;
    orvo_prepare_transition(app, OrvoTransitionTypeSkip);
    // The transition is started before the engine skips, and the resulting forced end then
    // switches scenes at once.
    orvo_start_transition(app);
    orvo_timer_skip(app->orvo_timer);
}

bool on_back(OrvoApp* app, OrvoSceneTimer* state) {
    // Back while paused resumes the timer instead of leaving the scene.
    if(state->is_paused) {
        toggle_pause(app, state);
        return true;
    }
    // The engine is stopped before returning to Start so that no interval keeps running.
    orvo_timer_stop(app->orvo_timer);
    orvo_prepare_transition(app, OrvoTransitionTypeDefault);
    scene_manager_search_and_switch_to_previous_scene(app->scene_manager, OrvoAppSceneIdStart);
    return true;
}

}  // namespace

void orvo_scene_timer_on_enter(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneTimer>(app);
    gui_lock(app->gui);
    state->front_flex = flex_layout_alloc(app->front_window, FlexLayoutTypeRow);
    flex_layout_set_spacing(state->front_flex, kRowSpacing);
    Widget* row = flex_layout_get_base(state->front_flex);
    state->timer_indicator = timer_indicator_alloc(row);
    timer_indicator_set_anim_sources(state->timer_indicator, &orvo_indicator_anim_sources);
    state->timer_label = timer_label_alloc(row);
    state->progress_bar = progress_bar_alloc(app->front_window);
    widget_set_pos(progress_bar_get_base(state->progress_bar), kBarX, kBarY);
    state->pause_overlay = pause_overlay_alloc(app->front_window);
    // The header is shown here, while the time waits for on_mode_changed to learn whether the mode
    // counts down.
    timer_card_show_header(app->timer_card, true);
    widget_set_visible(timer_card_get_base(app->timer_card), true);
    gui_unlock(app->gui);
    orvo_scene_add_input(app, on_input);

    // The callback is set before the start so that the engine's first reports reach this scene.
    orvo_timer_set_callback(app->orvo_timer, on_engine_event, app);
    orvo_timer_start(app->orvo_timer);
    orvo_start_transition(app);
}

bool orvo_scene_timer_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneTimer>(app);
    if(event->type == SceneManagerEventTypeBack) return on_back(app, state);
    switch(event->event) {
    case OrvoCustomEventTimerTick:
        on_tick(app, state);
        break;
    case OrvoCustomEventTimerModeChanged:
        on_mode_changed(app, state);
        break;
    case OrvoCustomEventTimerStateChanged:
        on_state_changed(app, state);
        break;
    case OrvoCustomEventTimerIntervalEnded:
        on_interval_ended(app, state);
        break;
    case OrvoCustomEventTimerToggle:
        toggle_pause(app, state);
        break;
    case OrvoCustomEventTimerSkip:
        skip(app, state);
        break;
    case OrvoCustomEventTimeIncrement:
        // The engine receives a signed number of minutes, plus or minus kTimeStepMn.
        orvo_timer_add_time(app->orvo_timer, kTimeStepMn);
        break;
    case OrvoCustomEventTimeDecrement:
        orvo_timer_add_time(app->orvo_timer, -kTimeStepMn);
        break;
    // Unknown custom events are consumed without effect.
    default:
        break;
    }
    return true;
}

void orvo_scene_timer_on_exit(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneTimer>(app);
    // First of all: no engine report reaches the scene after this.
    orvo_timer_set_callback(app->orvo_timer, nullptr, nullptr);
    orvo_set_status_lights(app, OrvoStatusLightsTypeOff);
    orvo_scene_remove_input(app, on_input);
    // A pending delayed switch is cancelled so that it cannot fire into another scene.
    if(state->run_later) run_later_cancel(state->run_later);
    // These fields are reset one by one because the block is not zeroed. timer_mode, timer_time
    // and timer_state keep their last values until new reports arrive.
    state->run_later = nullptr;
    state->is_force_ended = false;
    state->is_paused = false;
    gui_lock(app->gui);
    // The card itself stays visible; the Start scene hides it on entry.
    timer_card_show_header(app->timer_card, false);
    timer_card_show_time(app->timer_card, false);
    // The indicator and the label go with the row.
    flex_layout_free(state->front_flex);
    progress_bar_free(state->progress_bar);
    pause_overlay_free(state->pause_overlay);
    gui_unlock(app->gui);
    // Pointers are cleared after freeing so the block holds no stale widgets.
    state->front_flex = nullptr;
    state->timer_indicator = nullptr;
    state->timer_label = nullptr;
    state->progress_bar = nullptr;
    state->pause_overlay = nullptr;
}

const Scene orvo_scene_timer = {orvo_scene_timer_on_enter, orvo_scene_timer_on_exit,
                                orvo_scene_timer_on_event, sizeof(OrvoSceneTimer)};
