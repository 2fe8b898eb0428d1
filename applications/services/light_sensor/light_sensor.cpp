/*
 * Runs the light sensor service. The service thread opens the power record, creates the events
 * hub, allocates the service object and runs its event loop, where a periodic timer calls
 * light_sensor_tick every kTickMs. Each tick reads lux from the BH1730, feeds it to the data
 * window, stores the level and publishes a LightSensorEvent when the level differs from the last
 * one published. The object registers itself in `instance` when allocated and unregisters when
 * freed. The getters find it there and read its fields with relaxed atomic_ref loads, which pair
 * with the tick's atomic stores.
 */
#include "light_sensor.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "bh1730.h"
#include "light_sensor_i.h"
#include "services/power/power.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi_hal_i2c.h"

namespace {

constexpr const char* kTag = "LightSensor";
constexpr uint32_t kTickMs = 1000;

// The getters' object: set while a service object exists.
std::atomic<LightSensor*> instance{nullptr};

// Ticks and the raw getters both use this handle; raw reads run in the caller's thread, not in the
// service's.
ToviHalI2cBusHandle* sensor_bus() {
    return &tovi_hal_i2c_handle_1;
}

// Crashes through tovi_check when no object is registered, that is, before light_sensor_alloc or
// after light_sensor_free.
LightSensor& running() {
    LightSensor* light_sensor = instance.load(std::memory_order_acquire);
    tovi_check(light_sensor);
    return *light_sensor;
}

// atomic_ref needs a non-const reference, hence the const_cast; the load itself writes nothing.
// With relaxed order each value is read whole, but two getters called in a row may see values from
// different ticks.
template <typename T>
T read_shared(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

void on_tick(void* context) {
    light_sensor_tick(static_cast<LightSensor*>(context));
}

}  // namespace

extern "C" {

LightSensor* light_sensor_alloc(ToviPubSub* pubsub) {
    tovi_check(pubsub);
    // Placement new on malloc memory pairs with the plain free in light_sensor_free, so
    // LightSensor must stay a struct that needs no destructor.
    auto* light_sensor = new(malloc(sizeof(LightSensor))) LightSensor{};
    const LightSensorDataConfig config = light_sensor_data_config_default();
    light_sensor_data_init(&light_sensor->data, &config);
    light_sensor->light_level = 0;
    // Starting above the initial level 0 means the first good reading publishes unless its level
    // is 10. Example: a window of five 10 lux readings plus one of 10000 gives a mean of 2008 lux,
    // level 8, so an event goes out.
    light_sensor->light_level_previous = config.light_level_max;
    light_sensor->sensor_alive = false;
    light_sensor->event_loop = tovi_event_loop_alloc();
    light_sensor->timer = tovi_event_loop_timer_alloc(light_sensor->event_loop, on_tick,
                                                      ToviEventLoopTimerTypePeriodic, light_sensor);
    light_sensor->pubsub = pubsub;
    // Ticks cannot fire until the loop runs in the owning thread, and until the sensor is alive
    // they return at once.
    tovi_event_loop_timer_start(light_sensor->timer, kTickMs);

    // On failure the service still runs: ticks do nothing and the getters keep the initial values,
    // 10 lux and level 0.
    if(bh1730_init(sensor_bus())) {
        light_sensor->sensor_alive = true;
    } else {
        TOVI_LOG_E(kTag, "Failed to initialize light sensor");
    }
    LightSensor* none = nullptr;
    // Registered last, so the getters never see a half-built object; a second alloc while one is
    // registered crashes.
    tovi_check(instance.compare_exchange_strong(none, light_sensor));
    return light_sensor;
}

void light_sensor_free(LightSensor* light_sensor) {
    tovi_check(light_sensor);
    // Unregisters before tearing down, and crashes if this object is not the registered one.
    tovi_check(instance.exchange(nullptr) == light_sensor);
    tovi_event_loop_timer_free(light_sensor->timer);
    tovi_event_loop_free(light_sensor->event_loop);
    free(light_sensor);
}

void light_sensor_tick(LightSensor* light_sensor) {
    tovi_check(light_sensor);
    if(!light_sensor->sensor_alive) return;
    float lux = 0.0f;
    // A failed read leaves the window, the mean and the level as they were until the next tick.
    if(!bh1730_read_lux(sensor_bus(), &lux)) {
        TOVI_LOG_E(kTag, "Failed to read light sensor");
        return;
    }
    TOVI_LOG_T(kTag, "Light sensor: %.2f lux", (double)lux);
    light_sensor_data_add(&light_sensor->data, lux);
    const uint8_t level = light_sensor->data.light_level;
    std::atomic_ref<uint8_t>(light_sensor->light_level).store(level, std::memory_order_relaxed);
    // light_level_previous is touched only in this thread, so it needs no atomic access.
    if(level == light_sensor->light_level_previous) return;
    TOVI_LOG_D(kTag, "Light level changed: %u -> %u", light_sensor->light_level_previous, level);
    LightSensorEvent event = {LightSensorEventTypeLightLevelChanged, level};
    tovi_pubsub_publish(light_sensor->pubsub, &event);
    light_sensor->light_level_previous = level;
}

float light_sensor_get_lux(void) {
    return read_shared(running().data.lux_mean);
}

float light_sensor_get_lux_instant(void) {
    return read_shared(running().data.lux_instant);
}

uint8_t light_sensor_get_light_level(void) {
    return read_shared(running().light_level);
}

bool light_sensor_get_raw_data(LightSensorLightWavelength wavelength, uint16_t* raw) {
    tovi_check(raw);
    (void)running();
    switch(wavelength) {
    case LightSensorLightWavelength600nm:
        return bh1730_read_raw_data0(sensor_bus(), raw);
    case LightSensorLightWavelength840nm:
        return bh1730_read_raw_data1(sensor_bus(), raw);
    }
    // Reached only for a value outside the enum.
    tovi_crash("Unknown light wavelength");
}

int32_t light_sensor_srv(void* context) {
    (void)context;
    // The power service brings the shared I2C bus up.
    tovi_record_open(RECORD_POWER);
    ToviPubSub* pubsub = tovi_pubsub_alloc();
    // The hub is published as a record before the object exists, so subscribers can attach before
    // the first tick.
    tovi_record_create(RECORD_LIGHT_SENSOR_EVENTS, pubsub);
    LightSensor* light_sensor = light_sensor_alloc(pubsub);
    tovi_event_loop_run(light_sensor->event_loop);
    return 0;
}

}  // extern "C"
