/*
 * Declares the Orvo application's visual presets: screen-transition overlays, status-light
 * commands, progress-bar looks and the timer indicator's animation files. Each enum ending in Max
 * gives the length of the table it indexes, so a lookup takes the enum value directly. A
 * transition overlay either tints with a colour or plays a mask animation, chosen by its type, and
 * blends over the screen with timed in and out phases. The asset paths are string literals joined
 * at compile time under one folder on external storage.
 */
#pragma once

// The Orvo application's fixed looks: screen transitions, the status-light
// colour per timer state, the progress bar per state and the animations of
// the timer indicator. Constant data; only the files they name are read.

#include <stdint.h>

#include "services/status_lights/status_lights.h"
#include "toolbox/color.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ORVO_ASSETS_PATH "/ext/apps_assets/orvo/"
// Adjacent literals join at compile time, giving "/ext/apps_assets/orvo/animations/".
#define ORVO_ANIMATIONS_PATH ORVO_ASSETS_PATH "animations/"

typedef enum {
    TransitionOverlayTypeColor = 0,
    TransitionOverlayTypeMask = 1,
} TransitionOverlayType;

typedef enum {
    TransitionOverlayBlendModeNormal = 0,
    TransitionOverlayBlendModeMultiply = 1,
    TransitionOverlayBlendModeAdd = 2,
} TransitionOverlayBlendMode;

typedef struct {
    uint32_t in_ms;
    uint32_t out_ms;
} TransitionOverlayTimings;

typedef enum {
    TransitionOverlayEffectNone = 0,
    TransitionOverlayEffectPress = 1,
} TransitionOverlayEffect;

typedef struct {
    TransitionOverlayType type;
    TransitionOverlayBlendMode blend_mode;
    TransitionOverlayTimings timings;
    TransitionOverlayEffect effect;
    union {
        Color color;            // TransitionOverlayTypeColor
        const char* file_path;  // TransitionOverlayTypeMask: the mask animation
    } mask;
} TransitionOverlayPreset;

typedef struct {
    const char* file_path;  // the fill animation
    Color trough_color;     // the unfilled part
} ProgressBarPreset;

typedef enum {
    TimerIndicatorStateWork = 0,
    TimerIndicatorStateRest = 1,
    TimerIndicatorStateWorkBig = 2,
    TimerIndicatorStateRestBig = 3,
    TimerIndicatorStateMax = 4,
} TimerIndicatorState;

typedef enum {
    TimerIndicatorTransitionOffToSimple = 0,
    TimerIndicatorTransitionMax = 1,
} TimerIndicatorTransition;

// Each array is sized by its enum's Max value, so `states` takes a TimerIndicatorState as index
// and `transitions` a TimerIndicatorTransition.
typedef struct {
    const char* states[TimerIndicatorStateMax];
    const char* transitions[TimerIndicatorTransitionMax];
} TimerIndicatorAnimSources;

typedef enum {
    OrvoTransitionTypeDefault = 0,
    OrvoTransitionTypeAutomatic = 1,
    OrvoTransitionTypeSkip = 2,
    OrvoTransitionTypeSelect = 3,
    OrvoTransitionTypeWork = 4,
    OrvoTransitionTypeRest = 5,
    OrvoTransitionTypeWorkDone = 6,
    OrvoTransitionTypeRestDone = 7,
    OrvoTransitionTypeMax = 8,
} OrvoTransitionType;

typedef enum {
    OrvoStatusLightsTypeOff = 0,
    OrvoStatusLightsTypeWork = 1,
    OrvoStatusLightsTypeRest = 2,
    OrvoStatusLightsTypeMax = 3,
} OrvoStatusLightsType;

// Index 0 for Work, 1 for Rest.
#define ORVO_PROGRESS_BAR_COUNT 2

// Tables indexed by the enums above; the Max members size them, so any value below Max has an
// entry.
extern const TransitionOverlayPreset orvo_transitions[OrvoTransitionTypeMax];
extern const StatusLightsCommand orvo_status_lights[OrvoStatusLightsTypeMax];
extern const ProgressBarPreset orvo_progress_bar[ORVO_PROGRESS_BAR_COUNT];
extern const TimerIndicatorAnimSources orvo_indicator_anim_sources;

#ifdef __cplusplus
}
#endif
