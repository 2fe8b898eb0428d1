#pragma once

// The power service object, for the service body, the command and tests.

#include "power.h"
#include "power_usb_pd.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/event_loop.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/semaphore.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    PowerMessageTypeOff = 0,
    PowerMessageTypeReboot = 1,
    PowerMessageTypeGetInfo = 2,
    PowerMessageTypeIsUsbConnected = 3,
    PowerMessageTypeIsBatteryReady = 4,
    PowerMessageTypeChargeEnable = 5,
    PowerMessageTypeSetChargeCurrent = 6,
    PowerMessageTypePdGetInfo = 7,
    PowerMessageTypePdRequest = 8,
    PowerMessageTypeUsbPdUpdate = 9,
} PowerMessageType;

// 16 bytes on the device (4-byte pointers).
typedef struct {
    PowerMessageType type;
    ToviApiLock lock;  // the caller waits on it; null for queued-only messages
    union {
        PowerRebootMode reboot_mode;
        struct {
            uint32_t voltage;
            uint32_t current;
        } pd_mode;
        PowerInfo* info;
        PowerPdInfo* pd_info;
        bool* bool_param;
        int32_t* int_param;
    };
} PowerMessage;

struct Power {
    ToviEventLoop* event_loop;
    ToviMessageQueue* message_queue;  // PowerMessage
    ToviSemaphore* gpio_semaphore;    // released by the charger's interrupt line
    PowerUsbPd* usb_pd;
    ToviMessageQueue* usb_pd_queue;
    ToviPubSub* event_pubsub;
    struct {
        bool charger_alive;       // the last charger reads succeeded
        bool charger_configured;  // reset and set up (at start, or once it answered)
        bool battery_ready;
        bool usb_connected;
        bool pd_initialized;
    } state;
    PowerInfo info;
    PowerPdInfo pd_info;
    uint32_t input_current_limit;    // mA
    uint32_t charger_current_limit;  // mA
    bool charger_enabled;
    PowerBatteryState battery_state;
};

// Steps 1 to 5 of the start: the loop, its queues, the charger's interrupt
// line, the charger's probe and configuration, the first status. The calling
// thread owns the loop. Publishes on `event_pubsub`, which outlives the
// service (hubs are never freed).
Power* power_alloc(ToviPubSub* event_pubsub);
// After the loop has stopped, in the owning thread.
void power_free(Power* power);

#ifdef __cplusplus
}
#endif
