#pragma once

// The front display service object, for the service body and for tests,
// which run the loop in a thread of their own.

#include <stdbool.h>

#include "front_display.h"
#include "front_display_frame.h"
#include "services/power/power.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/pubsub.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FRONT_DISPLAY_CONFIG_PATH "/data/config.json"
#define FRONT_DISPLAY_CONFIG_KEY_BRIGHTNESS "brightness"

typedef enum {
    FrontDisplayMessageTypeDraw = 0,
    FrontDisplayMessageTypeDrawEnd = 1,
    FrontDisplayMessageTypeBrightness = 2,
    FrontDisplayMessageTypeLightSensor = 3,
    FrontDisplayMessageTypeOn = 4,
    FrontDisplayMessageTypeOff = 5,
} FrontDisplayMessageType;

typedef struct {
    ToviApiLock api_lock;  // or NULL
    FrontDisplayMessageType type;
    union {
        const uint8_t* frame_buffer;  // Draw
        uint8_t brightness;           // Brightness, LightSensor
    };
} FrontDisplayMessage;

struct FrontDisplaySrv {
    uint8_t sensor_level;
    uint8_t brightness_override;
    Power* power;
    ToviEventLoop* event_loop;
    ToviMessageQueue* message_queue;
    ToviPubSub* light_sensor_pubsub;
    ToviPubSubSubscription* light_sensor_subscription;
    bool enabled;
    bool send_in_progress;
    bool need_update;
    uint8_t last_frame[FRONT_DISPLAY_FRAME_SIZE];
};

// Start-up steps 1 to 3 and the light sensor's subscription, in the
// calling thread, which then owns the loop.
FrontDisplaySrv* front_display_alloc(void);
// After the loop has stopped, in the owning thread: hardware stopped.
void front_display_free(FrontDisplaySrv* front_display);

#ifdef __cplusplus
}
#endif
