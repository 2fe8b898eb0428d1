#pragma once

// The back display service object, for the service body and for tests,
// which run the loop in a thread of their own and free it afterwards.

#include "back_display.h"
#include "ssd1320.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/mutex.h"
#include "tovi/core/pubsub.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BACK_DISPLAY_CONFIG_PATH "/data/config.json"
#define BACK_DISPLAY_CONFIG_KEY_BRIGHTNESS "brightness"

// Custom event bits of the service's loop, handled in this order.
typedef enum {
    BackDisplayEventFrameDrawn = 1,
    BackDisplayEventRefreshPulse = 2,
    BackDisplayEventUpdateContrast = 4,
    BackDisplayEventSaveBrightness = 8,
    BackDisplayEventUpdateSleep = 16,
} BackDisplayEvent;

struct BackDisplaySrv {
    ToviEventLoop* event_loop;
    uint8_t data[2][SSD1320_FRAME_SIZE];  // two packed panel frames
    ToviMutex* buffers_mutex;
    uint8_t send_buffer;              // index of the frame sent at the next pulse
    uint8_t draw_buffer;              // index of the frame drawing packs into
    bool frame_waiting;               // the draw buffer holds a frame not yet swapped in
    bool dirty;                       // a swapped frame waits for a pulse
    ToviPubSub* light_sensor_events;  // the light sensor's hub
    ToviPubSubSubscription* light_sensor_subscription;
    ToviMutex* property_mutex;  // guards the four fields below
    uint8_t sensor_contrast;
    uint8_t brightness_override;
    uint8_t sleep_holders;
};

// Opens the record "light_sensor_events" (waiting for the light sensor) and
// initialises the panel; the calling thread owns the loop and alone touches
// the panel: run the loop with tovi_event_loop_run.
BackDisplaySrv* back_display_alloc(void);
// After the loop has stopped, in the owning thread. The panel stays as it is.
void back_display_free(BackDisplaySrv* back_display);

#ifdef __cplusplus
}
#endif
