// Interval mode only: the work and rest lengths over a short animation,
// then on to the timer by itself or with a Start press.

#include "main/orvo/helpers/run_later.h"
#include "main/orvo/scenes/orvo_scene_common.h"
#include "main/orvo/widgets/overview_label.h"
#include "services/gui/modules/anim_image.h"

namespace {

constexpr const char* kBackground = ORVO_ANIMATIONS_PATH "overview_72x16.anim";
// How long the overview stays before on_shown moves on by itself: 2250 ms, that is 2.25 s.
constexpr uint32_t kShowMs = 2250;

// Lives in the scene manager's data block for this scene; on_exit frees the widgets and zeroes the
// block.
struct OrvoSceneOverview {
    AnimImage* front_bg_anim;
    OverviewLabel* front_overview_label;
    RunLater* run_later;
};

// Both ways to the Timer scene come through here and differ only in the transition: Automatic
// after the delay, Skip on a Start press.
void go_to_timer(OrvoApp* app, OrvoTransitionType transition) {
    orvo_prepare_transition(app, transition);
    scene_manager_next_scene(app->scene_manager, OrvoAppSceneIdTimer);
}

// The callback of the run_later armed in on_enter, with the application as its context.
void on_shown(void* context) {
    go_to_timer(static_cast<OrvoApp*>(context), OrvoTransitionTypeAutomatic);
}

}  // namespace

void orvo_scene_overview_on_enter(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneOverview>(app);
    OrvoTimerConfig config;
    orvo_timer_get_config(app->orvo_timer, &config);
    gui_lock(app->gui);
    state->front_bg_anim = anim_image_alloc(app->front_window);
    anim_image_set_source(state->front_bg_anim, kBackground);
    // Played once rather than looped, since the scene lasts only kShowMs.
    anim_image_set_loop(state->front_bg_anim, false);
    state->front_overview_label = overview_label_alloc(app->front_window);
    overview_label_set_intervals(state->front_overview_label, config.work_time_mn,
                                 config.rest_time_mn);
    gui_unlock(app->gui);
    orvo_scene_add_input(app, orvo_scene_start_short_input);
    // Kept so that on_exit can cancel the automatic switch when a Start press or Back leaves the
    // scene first.
    state->run_later = run_later(app->event_loop, on_shown, app, kShowMs);
    orvo_start_transition(app);
}

bool orvo_scene_overview_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    if(event->type == SceneManagerEventTypeBack) {
        // Not consumed: the manager goes back to Start.
        orvo_prepare_transition(app, OrvoTransitionTypeDefault);
        // Returning false is what hands Back to the manager; the transition is prepared before
        // that so that the way back is animated.
        return false;
    }
    // Any other custom event is consumed without effect.
    if(event->event == OrvoCustomEventStartShortPressed) go_to_timer(app, OrvoTransitionTypeSkip);
    return true;
}

void orvo_scene_overview_on_exit(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneOverview>(app);
    orvo_scene_remove_input(app, orvo_scene_start_short_input);
    // Stops a pending automatic switch so that it cannot fire after the scene has left.
    run_later_cancel(state->run_later);
    gui_lock(app->gui);
    anim_image_free(state->front_bg_anim);
    overview_label_free(state->front_overview_label);
    gui_unlock(app->gui);
    *state = {};
}

const Scene orvo_scene_overview = {orvo_scene_overview_on_enter, orvo_scene_overview_on_exit,
                                   orvo_scene_overview_on_event, sizeof(OrvoSceneOverview)};
