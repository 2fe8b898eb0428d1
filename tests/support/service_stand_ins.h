#pragma once

// Stand-ins for the services around the one under test: the hubs that the
// light sensor and input services publish, and a power service that answers
// "is the battery ready" with yes.

#include "services/input/input.h"
#include "services/light_sensor/light_sensor.h"
#include "services/power/power_i.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"

namespace test {

// A hub created once per process and published as `record`, as its service
// does; records live for the process.
inline ToviPubSub* hub_record(const char* record) {
    ToviPubSub* hub = tovi_pubsub_alloc();
    tovi_record_create(record, hub);
    return hub;
}

inline ToviPubSub* light_hub() {
    static ToviPubSub* hub = hub_record(RECORD_LIGHT_SENSOR_EVENTS);
    return hub;
}

inline void publish_light_level(uint8_t level) {
    const LightSensorEvent event = {LightSensorEventTypeLightLevelChanged, level};
    tovi_pubsub_publish(light_hub(), &event);
}

inline ToviPubSub* input_hub() {
    static ToviPubSub* hub = hub_record(RECORD_INPUT_EVENTS);
    return hub;
}

inline void publish_input(InputKey key, InputType type, uint32_t sequence = 1) {
    const InputEvent event = {key, type, 0, sequence};
    tovi_pubsub_publish(input_hub(), &event);
}

// Published as "power" while it lives; a Reboot message stops its thread.
class PowerStandIn {
public:
    PowerStandIn() {
        power_.message_queue = tovi_message_queue_alloc(4, sizeof(PowerMessage));
        thread_ = tovi_thread_alloc_ex("PowerStandIn", 2048, body, this);
        tovi_thread_start(thread_);
        tovi_record_create(RECORD_POWER, &power_);
    }
    ~PowerStandIn() {
        tovi_record_destroy(RECORD_POWER);
        PowerMessage stop{};
        stop.type = PowerMessageTypeReboot;
        tovi_message_queue_put(power_.message_queue, &stop, ToviWaitForever);
        tovi_thread_join(thread_);
        tovi_thread_free(thread_);
        tovi_message_queue_free(power_.message_queue);
    }
    PowerStandIn(const PowerStandIn&) = delete;
    PowerStandIn& operator=(const PowerStandIn&) = delete;

private:
    static int32_t body(void* context) {
        auto* self = static_cast<PowerStandIn*>(context);
        for(;;) {
            PowerMessage message{};
            tovi_message_queue_get(self->power_.message_queue, &message, ToviWaitForever);
            if(message.type == PowerMessageTypeReboot) return 0;
            if(message.type == PowerMessageTypeIsBatteryReady) *message.bool_param = true;
            if(message.lock) tovi_api_lock_unlock(message.lock);
        }
    }

    Power power_{};
    ToviThread* thread_ = nullptr;
};

}  // namespace test
