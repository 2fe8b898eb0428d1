#pragma once

// The light sensor service object, for the service body and tests.

#include "light_sensor.h"
#include "light_sensor_data.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/event_loop_timer.h"
#include "tovi/core/pubsub.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    ToviEventLoop* event_loop;
    ToviEventLoopTimer* timer;  // periodic, 1000 ms
    ToviPubSub* pubsub;         // LightSensorEvent
    LightSensorData data;
    uint8_t light_level_previous;  // the last level published; 10 at start
    uint8_t light_level;
    bool sensor_alive;  // initialised; the ticks read only then
} LightSensor;

// Start steps 2 and 3: the data, the loop and its 1-second timer (started),
// the sensor's initialisation. The calling thread owns the loop and runs it.
// Publishes on `pubsub`, which outlives the service (hubs are never freed).
// One at a time: the getters act on it.
LightSensor* light_sensor_alloc(ToviPubSub* pubsub);
// After the loop has stopped, in the owning thread.
void light_sensor_free(LightSensor* light_sensor);

// One reading (the timer's tick), for tests.
void light_sensor_tick(LightSensor* light_sensor);

#ifdef __cplusplus
}
#endif
