// Interval mode, after an interval ended: the cycles done after a Work
// interval (or the whole sequence), "REST DONE" after a Rest interval.

#include "main/orvo/helpers/run_later.h"
#include "main/orvo/scenes/orvo_scene_common.h"
#include "main/orvo/widgets/progress_view.h"
#include "services/gui/modules/image.h"
#include "tovi/core/check.h"

namespace {

// Shown in place of the cycle count once a Rest interval has ended.
constexpr const char* kRestDone = ORVO_ASSETS_PATH "images/rest_done_72x16.bin";
// A Work end (or the end of the sequence) stays 4 s before the Next scene; a Rest end stays 1.5 s.
constexpr uint32_t kAfterWorkMs = 4000;
constexpr uint32_t kAfterRestMs = 1500;

// Each entry allocates only one of the view and the image. on_exit frees whichever is non-null and
// then zeroes the block, so the other must be null on entry.
struct OrvoSceneProgress {
    ProgressView* front_progress_view;
    Image* front_rest_image;
    RunLater* run_later;
};

void go_to_next(OrvoApp* app, OrvoTransitionType transition) {
    orvo_prepare_transition(app, transition);
    scene_manager_next_scene(app->scene_manager, OrvoAppSceneIdNext);
}

void on_shown(void* context) {
    go_to_next(static_cast<OrvoApp*>(context), OrvoTransitionTypeAutomatic);
}

}  // namespace

void orvo_scene_progress_on_enter(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneProgress>(app);
    const OrvoTimerState timer_state = orvo_timer_get_state(app->orvo_timer);
    uint32_t show_ms;
    OrvoStatusLightsType lights;
    // The test is on the state the engine is now in, not on the one that ended. Rest or Idle
    // follows a Work interval; Work follows a Rest.
    if(timer_state == OrvoTimerStateRest || timer_state == OrvoTimerStateIdle) {
        // A Work interval, or the whole sequence, just ended.
        OrvoTimerCycles cycles;
        orvo_timer_get_cycles(app->orvo_timer, &cycles);
        gui_lock(app->gui);
        state->front_progress_view = progress_view_alloc(app->front_window);
        // The done count is shown against the total, for example 2 of 4 cycles.
        progress_view_set_progress(state->front_progress_view, cycles.done_count,
                                   cycles.total_count);
        gui_unlock(app->gui);
        show_ms = kAfterWorkMs;
        lights = OrvoStatusLightsTypeWork;
    } else {
        // A Rest interval just ended: Work waits.
        tovi_check(timer_state == OrvoTimerStateWork);
        gui_lock(app->gui);
        state->front_rest_image = image_alloc(app->front_window);
        image_set_source(state->front_rest_image, kRestDone);
        gui_unlock(app->gui);
        show_ms = kAfterRestMs;
        lights = OrvoStatusLightsTypeRest;
    }
    orvo_scene_add_input(app, orvo_scene_start_short_input);
    // Kept so that on_exit can cancel the move to Next when Start or Back leaves first.
    state->run_later = run_later(app->event_loop, on_shown, app, show_ms);
    // The lights match what is shown: Work colours with the cycle count, Rest colours with REST
    // DONE. on_exit turns them off again.
    orvo_set_status_lights(app, lights);
    orvo_start_transition(app);
}

bool orvo_scene_progress_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    if(event->type == SceneManagerEventTypeBack) {
        orvo_prepare_transition(app, OrvoTransitionTypeDefault);
        // Back is consumed here and jumps to the Start scene instead of returning to the previous
        // scene.
        scene_manager_search_and_switch_to_previous_scene(app->scene_manager, OrvoAppSceneIdStart);
        return true;
    }
    // A Short Start press skips the wait; the move is the same as the automatic one, only with the
    // Skip transition.
    if(event->event == OrvoCustomEventStartShortPressed) go_to_next(app, OrvoTransitionTypeSkip);
    return true;
}

void orvo_scene_progress_on_exit(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneProgress>(app);
    orvo_scene_remove_input(app, orvo_scene_start_short_input);
    run_later_cancel(state->run_later);
    // Turned off before the next scene's on_enter runs, so that scene starts from dark lights.
    orvo_set_status_lights(app, OrvoStatusLightsTypeOff);
    gui_lock(app->gui);
    // Only one of the two is set; see the rule on the state block.
    if(state->front_progress_view) progress_view_free(state->front_progress_view);
    if(state->front_rest_image) image_free(state->front_rest_image);
    gui_unlock(app->gui);
    *state = {};
}

const Scene orvo_scene_progress = {orvo_scene_progress_on_enter, orvo_scene_progress_on_exit,
                                   orvo_scene_progress_on_event, sizeof(OrvoSceneProgress)};
