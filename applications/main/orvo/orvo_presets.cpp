/*
 * Defines the constant tables that the Orvo code indexes by type: transition overlay presets,
 * status light commands, progress bar presets and the timer indicator's animation files. Colors
 * are written as red, green, blue through rgb. Two helpers fill the color and mask forms of a
 * transition preset, each setting only the mask field its type uses.
 */
#include "orvo_presets.h"

namespace {

// The tables read as red, green, blue; Color keeps blue first.
constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) {
    // For example, rgb(150, 0, 0) builds Color{0, 0, 150}, blue first.
    return Color{b, g, r};
}

constexpr TransitionOverlayPreset color_transition(uint32_t in_ms, uint32_t out_ms, Color color) {
    // The mask starts from {} and only its color is set. in_ms and out_ms are the fade in and fade
    // out times in milliseconds.
    TransitionOverlayPreset preset{TransitionOverlayTypeColor,
                                   TransitionOverlayBlendModeNormal,
                                   {in_ms, out_ms},
                                   TransitionOverlayEffectNone,
                                   {}};
    preset.mask.color = color;
    return preset;
}

constexpr TransitionOverlayPreset mask_transition(TransitionOverlayBlendMode blend_mode,
                                                  uint32_t in_ms,
                                                  uint32_t out_ms,
                                                  TransitionOverlayEffect effect,
                                                  const char* file_path) {
    // A mask transition takes its shape from an animation file and mixes it in through blend_mode,
    // with an optional effect.
    TransitionOverlayPreset preset{
        TransitionOverlayTypeMask, blend_mode, {in_ms, out_ms}, effect, {}};
    preset.mask.file_path = file_path;
    return preset;
}

}  // namespace

extern "C" {

// Indexed by OrvoTransitionType, so the entries must follow that enum's order. The default is a
// 200 ms black fade each way. Select, work and rest come in over 100 ms and go out over 1000 ms
// with the press effect.
const TransitionOverlayPreset orvo_transitions[OrvoTransitionTypeMax] = {
    /* OrvoTransitionTypeDefault */ color_transition(200, 200, rgb(0, 0, 0)),
    /* OrvoTransitionTypeAutomatic */
    mask_transition(TransitionOverlayBlendModeMultiply,
                    340,
                    340,
                    TransitionOverlayEffectNone,
                    ORVO_ANIMATIONS_PATH "transition_oval_72x16.anim"),
    /* OrvoTransitionTypeSkip */
    mask_transition(TransitionOverlayBlendModeAdd,
                    250,
                    250,
                    TransitionOverlayEffectNone,
                    ORVO_ANIMATIONS_PATH "transition_skip_72x16.anim"),
    /* OrvoTransitionTypeSelect */
    mask_transition(TransitionOverlayBlendModeAdd,
                    100,
                    1000,
                    TransitionOverlayEffectPress,
                    ORVO_ANIMATIONS_PATH "transition_select_72x16.anim"),
    /* OrvoTransitionTypeWork */
    mask_transition(TransitionOverlayBlendModeAdd,
                    100,
                    1000,
                    TransitionOverlayEffectPress,
                    ORVO_ANIMATIONS_PATH "transition_select_red_72x16.anim"),
    /* OrvoTransitionTypeRest */
    mask_transition(TransitionOverlayBlendModeAdd,
                    100,
                    1000,
                    TransitionOverlayEffectPress,
                    ORVO_ANIMATIONS_PATH "transition_select_green_72x16.anim"),
    /* OrvoTransitionTypeWorkDone */
    mask_transition(TransitionOverlayBlendModeAdd,
                    134,
                    1000,
                    TransitionOverlayEffectNone,
                    ORVO_ANIMATIONS_PATH "transition_done_red_72x16.anim"),
    /* OrvoTransitionTypeRestDone */
    mask_transition(TransitionOverlayBlendModeAdd,
                    134,
                    1000,
                    TransitionOverlayEffectNone,
                    ORVO_ANIMATIONS_PATH "transition_done_green_72x16.anim"),
};

// Indexed by OrvoStatusLightsType: off pairs the off preset with black, work shows a static red
// and rest a static mostly green color.
const StatusLightsCommand orvo_status_lights[OrvoStatusLightsTypeMax] = {
    /* OrvoStatusLightsTypeOff */ {StatusLightsPresetOff, rgb(0, 0, 0)},
    /* OrvoStatusLightsTypeWork */ {StatusLightsPresetStaticColor, rgb(150, 0, 0)},
    /* OrvoStatusLightsTypeRest */ {StatusLightsPresetStaticColor, rgb(10, 150, 5)},
};

// One entry per progress bar, each an animation file with a color: dark red with the orvo file and
// green-blue with the rest file.
const ProgressBarPreset orvo_progress_bar[ORVO_PROGRESS_BAR_COUNT] = {
    {ORVO_ANIMATIONS_PATH "progress_bar_orvo_71x1.anim", rgb(74, 0, 0)},
    {ORVO_ANIMATIONS_PATH "progress_bar_rest_71x1.anim", rgb(0, 59, 40)},
};

// The state files are listed in the order of their state comments, followed by the single
// transition file.
const TimerIndicatorAnimSources orvo_indicator_anim_sources = {
    {
        /* TimerIndicatorStateWork */ ORVO_ANIMATIONS_PATH "orvo_label_40x14.anim",
        /* TimerIndicatorStateRest */ ORVO_ANIMATIONS_PATH "rest_label_40x14.anim",
        /* TimerIndicatorStateWorkBig */ ORVO_ANIMATIONS_PATH "orvo_label_70x14.anim",
        /* TimerIndicatorStateRestBig */ ORVO_ANIMATIONS_PATH "rest_label_70x14.anim",
    },
    {
        /* TimerIndicatorTransitionOffToSimple */ ORVO_ANIMATIONS_PATH
        "orvo_label_transition_70x14.anim",
    },
};

}  // extern "C"
