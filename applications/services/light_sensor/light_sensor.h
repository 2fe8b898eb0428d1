#pragma once

// The light sensor service: reads the ambient light once a second, averages
// the last readings and publishes the light level (0 to 10, logarithmic in
// lux) on the hub of the record "light_sensor_events" when it changes.
// Thread "LightSensorSrv".

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_LIGHT_SENSOR_EVENTS "light_sensor_events"

typedef enum {
    LightSensorEventTypeLightLevelChanged = 0,
} LightSensorEventType;

typedef struct {
    LightSensorEventType type;
    uint8_t light_level;  // 0..10
} LightSensorEvent;

typedef enum {
    LightSensorLightWavelength600nm = 0,  // visible light (DATA0)
    LightSensorLightWavelength840nm = 1,  // infrared (DATA1)
} LightSensorLightWavelength;

// The getters act on the running service (calling them before it started
// stops the system) and read single values without waiting for it.

// The mean of the last readings in lux.
float light_sensor_get_lux(void);
// The last reading in lux.
float light_sensor_get_lux_instant(void);
// The current light level, 0..10.
uint8_t light_sensor_get_light_level(void);
// Reads one raw channel from the sensor now, in the caller's thread (the
// bus is taken for the read). False when the sensor did not answer.
bool light_sensor_get_raw_data(LightSensorLightWavelength wavelength, uint16_t* raw);

// Service thread body (the "LightSensorSrv" row of the service table).
int32_t light_sensor_srv(void* context);

#ifdef __cplusplus
}
#endif
