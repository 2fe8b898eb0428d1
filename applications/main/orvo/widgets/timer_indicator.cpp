/*
 * Runs the front display's work/rest indicator as a subclass of the animated image widget.
 * set_state records the new state, then either loops that state's source or, for the single change
 * from WorkBig to Work, plays the transition source once. During that transition an LVGL animation
 * narrows the widget from the preset's start width to its end width. When that animation
 * completes, the state's loop starts and the width goes back to fitting the content. Sources must
 * be set before a state is played, since every play checks for a path.
 */
#include "timer_indicator.h"

#include "tovi/core/check.h"

namespace {

// The curve (0.3, 0, 0.3, 1.0).
constexpr int16_t kBezier[4] = {307, 0, 307, 1024};

TimerIndicator* as_indicator(lv_obj_t* obj) {
    return reinterpret_cast<TimerIndicator*>(obj);
}

void timer_indicator_constructor(const lv_obj_class_t* class_p, lv_obj_t* obj) {
    (void)class_p;
    TimerIndicator* indicator = as_indicator(obj);
    indicator->sources = {};
    // Max stands for no state yet. It never equals WorkBig, so the first set_state always plays
    // its state directly.
    indicator->state = TimerIndicatorStateMax;
}

// Besides setting the width, this callback's address identifies the width animation so set_state
// can find and delete it.
void set_width(void* var, int32_t value) {
    lv_obj_set_width(static_cast<lv_obj_t*>(var), value);
}

void play_state(TimerIndicator* indicator) {
    // The state is used as an index, so it must be below TimerIndicatorStateMax here.
    const char* path = indicator->sources.states[indicator->state];
    tovi_check(path);
    anim_image_set_source(&indicator->base, path);  // loops
}

void on_transition_end(lv_anim_t* a) {
    TimerIndicator* indicator = as_indicator(static_cast<lv_obj_t*>(a->var));
    play_state(indicator);
    // The animation left an explicit width, so the widget is returned to content width once the
    // state's loop is playing.
    lv_obj_set_width(&indicator->base.base.obj, LV_SIZE_CONTENT);
}

void play_transition(TimerIndicator* indicator, TimerIndicatorTransition transition) {
    // OffToSimple is the only transition, and the preset table has one entry for it.
    tovi_check(transition <= TimerIndicatorTransitionOffToSimple);
    const char* path = indicator->sources.transitions[transition];
    tovi_check(path);
    anim_image_set_source(&indicator->base, path);
    // The transition plays once; on_transition_end then sets the looping state source.
    anim_image_set_loop(&indicator->base, false);

    const TimerTransitionPreset& preset = timer_indicator_transition_presets[transition];
    lv_anim_t a;
    lv_anim_init(&a);
    // The animated variable is the lv_obj_t, so on_transition_end can cast it back to the
    // indicator.
    lv_anim_set_var(&a, &indicator->base.base.obj);
    lv_anim_set_exec_cb(&a, set_width);
    lv_anim_set_values(&a, preset.start_width, preset.end_width);
    lv_anim_set_duration(&a, preset.duration_ms);
    lv_anim_set_path_cb(&a, lv_anim_path_custom_bezier3);
    lv_anim_set_bezier3_param(&a, kBezier[0], kBezier[1], kBezier[2], kBezier[3]);
    lv_anim_set_completed_cb(&a, on_transition_end);
    lv_anim_start(&a);
}

}  // namespace

extern "C" {

// OffToSimple narrows the widget from 70 to 40 over 666 ms.
const TimerTransitionPreset timer_indicator_transition_presets[TimerIndicatorTransitionMax] = {
    /* TimerIndicatorTransitionOffToSimple */ {70, 40, 666},
};

const lv_obj_class_t timer_indicator_lvgl_class = {
    .base_class = &anim_image_lvgl_class,
    .constructor_cb = timer_indicator_constructor,
    .destructor_cb = nullptr,
    .event_cb = nullptr,
    .user_data = nullptr,
    .name = "widget-timer-indicator",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .editable = 0,
    .group_def = 0,
    .instance_size = sizeof(TimerIndicator),
    .theme_inheritable = LV_OBJ_CLASS_THEME_INHERITABLE_FALSE,
};

TimerIndicator* timer_indicator_alloc(Widget* parent) {
    lv_obj_t* obj = widget_create_obj(&timer_indicator_lvgl_class, parent);
    return as_indicator(obj);
}

void timer_indicator_free(TimerIndicator* indicator) {
    tovi_check(indicator);
    lv_obj_delete(&indicator->base.base.obj);
}

AnimImage* timer_indicator_get_anim_image(TimerIndicator* indicator) {
    tovi_check(indicator);
    return &indicator->base;
}

void timer_indicator_set_anim_sources(TimerIndicator* indicator,
                                      const TimerIndicatorAnimSources* sources) {
    tovi_check(indicator);
    tovi_check(sources);
    indicator->sources = *sources;
}

void timer_indicator_set_state(TimerIndicator* indicator, TimerIndicatorState state) {
    tovi_check(indicator);
    tovi_check(state <= TimerIndicatorStateRestBig);
    // A change during the transition ends it where it is.
    lv_obj_t* obj = &indicator->base.base.obj;
    // Deleting the animation skips on_transition_end, so the width is reset here instead.
    if(lv_anim_delete(obj, set_width)) lv_obj_set_width(obj, LV_SIZE_CONTENT);
    const TimerIndicatorState previous = indicator->state;
    indicator->state = state;
    // Going from WorkBig to Work plays the transition. Any other change, including Work back to
    // WorkBig, switches the loop at once.
    if(previous == TimerIndicatorStateWorkBig && state == TimerIndicatorStateWork)
        play_transition(indicator, TimerIndicatorTransitionOffToSimple);
    else
        play_state(indicator);
}

}  // extern "C"
