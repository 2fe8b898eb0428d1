#pragma once

// The Orvo application's settings file, "/data/settings.json" in its private
// data folder: the timer configuration as one JSON object. The reader takes
// any values; the set-up screen keeps edits within the ranges below.

#include <stdbool.h>
#include <stdint.h>

#include "orvo_timer.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cJSON cJSON;

#define ORVO_SETTINGS_PATH "/data/settings.json"
#define ORVO_SETTINGS_VERSION 0

typedef struct {
    OrvoTimerConfig timer_config;
} OrvoSettings;

// True when the file was read whole and every key was present with its type.
// On false the record may be partly written; the caller replaces it whole.
bool orvo_settings_load(OrvoSettings* settings);
// True when the whole text was written.
bool orvo_settings_save(const OrvoSettings* settings);

bool orvo_settings_parse(cJSON* root, OrvoSettings* settings);
bool orvo_settings_parse_timer_config(cJSON* timer, OrvoTimerConfig* config);
// Adds the "timer" object to `root`.
void orvo_settings_serialize_timer_config(cJSON* root, const OrvoTimerConfig* config);

// The set-up screen's items below the mode, in screen order.
typedef enum {
    OrvoSettingsItemTime = 0,
    OrvoSettingsItemWork = 1,
    OrvoSettingsItemRest = 2,
    OrvoSettingsItemCycles = 3,
    OrvoSettingsItemAutostart = 4,
    OrvoSettingsItemMax = 5,
} OrvoSettingsItem;

// The range of a numeric item.
typedef struct {
    const char* label;
    uint32_t min;
    uint32_t max;
    uint32_t step;
} OrvoSettingsRange;

// Time, Work, Rest and Cycles, indexed by OrvoSettingsItem.
#define ORVO_SETTINGS_RANGE_COUNT 4
extern const OrvoSettingsRange orvo_settings_ranges[ORVO_SETTINGS_RANGE_COUNT];

// Which items a mode shows, by mode and OrvoSettingsItem. The mode itself
// and the demo switch are always shown.
extern const bool is_shown_table[OrvoTimerModeMax][OrvoSettingsItemMax];

#ifdef __cplusplus
}
#endif
