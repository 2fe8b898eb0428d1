// Waiting for the owner between intervals and at the end: an animation per
// state; releasing Start goes on (or, at the end, back to the start screen).

#include "main/orvo/scenes/orvo_scene_common.h"
#include "services/gui/modules/anim_image.h"

namespace {

constexpr uint32_t kLoopBegin = 0;
constexpr uint32_t kLoopEnd = 179;
constexpr uint32_t kPressBegin = 180;
constexpr uint32_t kPressEnd = 185;

// By timer state: Idle (the sequence is over), Work, Rest.
constexpr const char* front_anim_file_path[OrvoTimerStateMax] = {
    ORVO_ANIMATIONS_PATH "finish_waiting_72x16.anim",
    ORVO_ANIMATIONS_PATH "orvo_waiting_72x16.anim",
    ORVO_ANIMATIONS_PATH "rest_waiting_72x16.anim",
};

struct OrvoSceneNext {
    AnimImage* front_anim;
    OrvoTimerState timer_state;
    // Set by a press seen here: the release of a press that began on the
    // screen before (a Start press that skipped to this one) is not a go.
    bool start_pressed;
};

// GUI thread.
bool on_input(const InputEvent* event, void* context) {
    if(event->key != InputKeyStart) return false;
    uint32_t custom;
    if(event->type == InputTypePress) {
        custom = OrvoCustomEventStartPressed;
    } else if(event->type == InputTypeRelease) {
        custom = OrvoCustomEventStartReleased;
    } else {
        return false;
    }
    orvo_send_custom_event(static_cast<OrvoApp*>(context), custom);
    return true;
}

void go_on(OrvoApp* app, OrvoTimerState timer_state) {
    if(timer_state == OrvoTimerStateIdle) {
        orvo_prepare_transition(app, OrvoTransitionTypeDefault);
        scene_manager_search_and_switch_to_previous_scene(app->scene_manager, OrvoAppSceneIdStart);
        return;
    }
    // The Timer scene starts the engine, which resumes the waiting interval.
    orvo_prepare_transition(
        app, timer_state == OrvoTimerStateWork ? OrvoTransitionTypeWork : OrvoTransitionTypeRest);
    scene_manager_search_and_switch_to_previous_scene(app->scene_manager, OrvoAppSceneIdTimer);
}

}  // namespace

void orvo_scene_next_on_enter(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneNext>(app);
    state->timer_state = orvo_timer_get_state(app->orvo_timer);
    state->start_pressed = false;
    gui_lock(app->gui);
    state->front_anim = anim_image_alloc(app->front_window);
    anim_image_set_source(state->front_anim, front_anim_file_path[state->timer_state]);
    anim_image_set_range(state->front_anim, kLoopBegin, kLoopEnd, true, false);
    gui_unlock(app->gui);
    orvo_scene_add_input(app, on_input);
    if(state->timer_state == OrvoTimerStateIdle) {
        orvo_play_sound(app, "sounds/session_completed.snd");
    }
    orvo_start_transition(app);
}

bool orvo_scene_next_on_event(const SceneManagerEvent* event, void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneNext>(app);
    if(event->type == SceneManagerEventTypeBack) {
        orvo_timer_stop(app->orvo_timer);
        orvo_prepare_transition(app, OrvoTransitionTypeDefault);
        scene_manager_search_and_switch_to_previous_scene(app->scene_manager, OrvoAppSceneIdStart);
        return true;
    }
    if(event->event == OrvoCustomEventStartPressed) {
        state->start_pressed = true;
        gui_lock(app->gui);
        anim_image_set_range(state->front_anim, kPressBegin, kPressEnd, false, false);
        gui_unlock(app->gui);
    } else if(event->event == OrvoCustomEventStartReleased && state->start_pressed) {
        go_on(app, state->timer_state);
    }
    return true;
}

void orvo_scene_next_on_exit(void* context) {
    auto* app = static_cast<OrvoApp*>(context);
    auto* state = orvo_scene_state<OrvoSceneNext>(app);
    orvo_scene_remove_input(app, on_input);
    gui_lock(app->gui);
    anim_image_free(state->front_anim);
    gui_unlock(app->gui);
    state->front_anim = nullptr;
}

const Scene orvo_scene_next = {orvo_scene_next_on_enter, orvo_scene_next_on_exit,
                               orvo_scene_next_on_event, sizeof(OrvoSceneNext)};
