#pragma once

// The light sensor's readings: a window of the last readings, their mean and
// the light level the mean maps to. Pure arithmetic, run in the service's
// thread; the fields other threads read are stored atomically.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LIGHT_SENSOR_WINDOW_SIZE 5

typedef struct {
    uint8_t window_size;  // readings averaged, at most LIGHT_SENSOR_WINDOW_SIZE
    uint8_t light_level_max;
    float lux_min;
    float lux_max;
    bool use_logarithmic_mapping;
} LightSensorDataConfig;

typedef struct {
    LightSensorDataConfig config;
    float measurements[LIGHT_SENSOR_WINDOW_SIZE];
    uint8_t measurement_index;  // the next slot, circular
    float lux_mean;
    float lux_instant;
    uint8_t light_level;
} LightSensorData;

// The configuration in use: 5 readings, levels 0..10, 10 to 10000 lux,
// logarithmic.
LightSensorDataConfig light_sensor_data_config_default(void);

// The window filled with lux_min, the level 0. A window size of 0 or above
// LIGHT_SENSOR_WINDOW_SIZE, or lux_max not above lux_min, stops the system.
void light_sensor_data_init(LightSensorData* data, const LightSensorDataConfig* config);

// Adds a reading in lux: the window, the mean and the level.
void light_sensor_data_add(LightSensorData* data, float lux);

// The level of `lux` under `config`: clamped to the lux range, mapped,
// clamped to the levels and rounded (halves away from zero).
uint8_t light_sensor_data_level(const LightSensorDataConfig* config, float lux);

#ifdef __cplusplus
}
#endif
