#pragma once

// The status lights: the coprocessor drives the LEDs and runs the animation;
// this service only queues the commands of any thread and forwards each one
// unchanged on the intercom's status-lights channel, in queue order.

#include <stdint.h>

#include "toolbox/color.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_STATUS_LIGHTS "status_lights"

// One byte on the wire (C++ and C23 fixed underlying type).
typedef enum : uint8_t {
    StatusLightsPresetOff = 0,
    StatusLightsPresetStaticColor = 1,
    StatusLightsPresetFade = 2,
    StatusLightsPresetRainbowGradient = 3,
    StatusLightsPresetMax = 4,
} StatusLightsPreset;

// Also the intercom payload: byte 0 the preset, bytes 1..3 the colour (b, g, r).
// The colour matters to the presets that use one (static colour, fade).
typedef struct {
    StatusLightsPreset preset;
    Color color;
} StatusLightsCommand;

#ifdef __cplusplus
static_assert(sizeof(StatusLightsCommand) == 4, "a status-light command is 4 bytes on the wire");
#endif

typedef struct StatusLights StatusLights;

// Queues a copy of `command`, waiting for space without limit; returns before
// the command reaches the coprocessor. Any thread; not from an interrupt.
void status_lights_send_command(StatusLights* status_lights, const StatusLightsCommand* command);

// Service thread body (the "StatusLightsSrv" row of the service table).
int32_t status_lights_srv(void* context);

#ifdef __cplusplus
}
#endif
