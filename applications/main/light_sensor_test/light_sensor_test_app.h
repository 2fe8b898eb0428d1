#pragma once

// The light sensor test: the mean and the last lux reading and the light
// level, four times a second.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t light_sensor_test_app(void* args);

#ifdef __cplusplus
}
#endif
