/*
 * Runs the front display in one event-loop thread. Draw calls, brightness changes, light-sensor
 * levels and the power line's and DMA's interrupts each become a FrontDisplayMessage in one queue,
 * which on_message handles one at a time. The loop keeps a copy of the last frame and sends it
 * when the panel is on and no transfer is running; otherwise it marks the frame pending, and the
 * DMA's DrawEnd message later lets it go out. The power line's On resets power and restarts scan
 * and driver, and Off stops them. Brightness combines the stored setting with the sensor's level,
 * and a new setting is saved to the config file.
 */
#include "front_display.h"

#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <new>

#include "front_display_driver.h"
#include "front_display_frame.h"
#include "front_display_i.h"
#include "services/light_sensor/light_sensor.h"
#include "toolbox/json_config.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi_hal_led_matrix.h"

namespace {

constexpr const char* kTag = "FrontDisplaySrv";
constexpr uint32_t kQueueLength = 8;
constexpr uint32_t kPowerSettleMs = 50;
constexpr uint32_t kStartSettleMs = 5;

uint8_t load_brightness() {
    int32_t brightness = 0;
    const int32_t fallback = FRONT_DISPLAY_BRIGHTNESS_AUTO;
    // A failed read and a value outside 0..FRONT_DISPLAY_BRIGHTNESS_AUTO both fall back to
    // automatic; a stored 300 or -1 gives FRONT_DISPLAY_BRIGHTNESS_AUTO.
    if(json_config_read_single_int(FRONT_DISPLAY_CONFIG_PATH, FRONT_DISPLAY_CONFIG_KEY_BRIGHTNESS,
                                   &brightness, &fallback) != JsonConfigStatusOk)
        return FRONT_DISPLAY_BRIGHTNESS_AUTO;
    if(brightness < 0 || brightness > FRONT_DISPLAY_BRIGHTNESS_AUTO)
        return FRONT_DISPLAY_BRIGHTNESS_AUTO;
    return static_cast<uint8_t>(brightness);
}

uint8_t brightness_of(const FrontDisplaySrv* front_display) {
    // Every brightness given to the driver in this file goes through here, so the sensor level and
    // the stored setting are combined in one place.
    return front_display_brightness(front_display->sensor_level,
                                    front_display->brightness_override);
}

void put(FrontDisplaySrv* front_display, const FrontDisplayMessage& message, ToviWait wait) {
    // A failed put stops the system; from the interrupts, which pass zero wait, this happens when
    // eight messages already wait.
    tovi_check(tovi_message_queue_put(front_display->message_queue, &message, wait) ==
               ToviStatusOk);
}

// Frame DMA interrupt: never waits.
void on_load_done(void* context) {
    auto* front_display = static_cast<FrontDisplaySrv*>(context);
    FrontDisplayMessage message{};
    message.type = FrontDisplayMessageTypeDrawEnd;
    put(front_display, message, 0);
}

// Power line interrupt: never waits.
void on_power_line(void* context) {
    auto* front_display = static_cast<FrontDisplaySrv*>(context);
    FrontDisplayMessage message{};
    // The pin is read inside the interrupt, so the message carries the level at the edge, high
    // meaning on.
    message.type =
        tovi_hal_display_power_pin_read() ? FrontDisplayMessageTypeOn : FrontDisplayMessageTypeOff;
    put(front_display, message, 0);
}

void on_light_sensor_event(const void* data, void* context) {
    auto* front_display = static_cast<FrontDisplaySrv*>(context);
    const auto* event = static_cast<const LightSensorEvent*>(data);
    if(event->type != LightSensorEventTypeLightLevelChanged) return;
    FrontDisplayMessage message{};
    message.type = FrontDisplayMessageTypeLightSensor;
    // The light level travels in the brightness field.
    message.brightness = event->light_level;
    // Unlike the interrupts, the sensor's thread may block until the queue has room.
    put(front_display, message, ToviWaitForever);
}

void hardware_start(FrontDisplaySrv* front_display) {
    front_display_scan_init();
    // The driver starts with the brightness already combined, and its callback is attached before
    // the start so that the first transfer's completion is reported.
    front_display_driver_init(brightness_of(front_display));
    front_display_driver_set_update_callback(on_load_done, front_display);
    front_display_scan_start();
    front_display_driver_start();
    tovi_delay_ms(kStartSettleMs);
}

void hardware_stop() {
    front_display_scan_deinit();
    front_display_driver_deinit();
}

void power_reset() {
    // The interrupt is off during the reset, so that the reset's own edges do not queue On and Off
    // messages.
    tovi_hal_display_power_pin_interrupt_disable();
    tovi_hal_display_power_disable();
    tovi_delay_ms(kPowerSettleMs);
    tovi_hal_display_power_enable();
    tovi_delay_ms(kPowerSettleMs);
    tovi_hal_display_power_pin_interrupt_enable();
}

void send_last_frame(FrontDisplaySrv* front_display) {
    // Cleared before the send; a frame drawn during the transfer sets it again.
    front_display->need_update = false;
    front_display->send_in_progress = true;
    front_display_driver_send_frame(front_display->last_frame);
}

void handle(FrontDisplaySrv* front_display, const FrontDisplayMessage& message) {
    switch(message.type) {
    case FrontDisplayMessageTypeDraw:
        // The caller's buffer is only lent: front_display_draw returns once on_message unlocks the
        // api lock, so the frame must be copied here.
        std::memcpy(front_display->last_frame, message.frame_buffer, FRONT_DISPLAY_FRAME_SIZE);
        if(front_display->enabled && !front_display->send_in_progress)
            send_last_frame(front_display);
        else
            front_display->need_update = true;
        break;
    case FrontDisplayMessageTypeDrawEnd:
        front_display->send_in_progress = false;
        break;
    case FrontDisplayMessageTypeBrightness:
        // The getter reads it from other threads.
        std::atomic_ref<uint8_t>(front_display->brightness_override)
            .store(message.brightness, std::memory_order_relaxed);
        // Saved on every change; when saving fails, the new value is still used.
        if(json_config_write_single_int(FRONT_DISPLAY_CONFIG_PATH,
                                        FRONT_DISPLAY_CONFIG_KEY_BRIGHTNESS,
                                        message.brightness) != JsonConfigStatusOk)
            TOVI_LOG_E(kTag, "Failed to save brightness");
        front_display_driver_set_brightness(brightness_of(front_display));
        front_display->need_update = true;
        break;
    case FrontDisplayMessageTypeLightSensor:
        front_display->sensor_level = message.brightness;
        front_display_driver_set_brightness(brightness_of(front_display));
        front_display->need_update = true;
        break;
    case FrontDisplayMessageTypeOn:
        // A repeated On while the panel is on does nothing.
        if(!front_display->enabled) {
            power_reset();
            hardware_start(front_display);
            front_display->enabled = true;
            // The kept frame is sent again once the hardware is back.
            front_display->need_update = true;
        }
        break;
    case FrontDisplayMessageTypeOff:
        // Stopping what is stopped would free what is not held.
        if(front_display->enabled) hardware_stop();
        front_display->enabled = false;
        // Cleared so that after the next On the pending frame is not held back by a DrawEnd from
        // the stopped transfer.
        front_display->send_in_progress = false;
        break;
    }
}

void on_message(void*, void* context) {
    auto* front_display = static_cast<FrontDisplaySrv*>(context);
    FrontDisplayMessage message{};
    // Each In event stands for one message, so exactly one is taken per call.
    if(tovi_message_queue_get(front_display->message_queue, &message, 0) != ToviStatusOk)
        tovi_crash("FrontDisplaySrv: Failed to get message from queue");
    handle(front_display, message);
    // Releases a waiting front_display_draw only after handle has copied its frame.
    if(message.api_lock) tovi_api_lock_unlock(message.api_lock);
    // The one place where a pending frame goes out after any message: a Draw during a transfer
    // sets need_update, DrawEnd clears send_in_progress, and this check then sends.
    if(front_display->enabled && !front_display->send_in_progress && front_display->need_update)
        send_last_frame(front_display);
}

}  // namespace

extern "C" {

FrontDisplaySrv* front_display_alloc(void) {
    // Value-initialised in malloc'd memory with placement new; front_display_free releases it with
    // free.
    auto* front_display = new(malloc(sizeof(FrontDisplaySrv))) FrontDisplaySrv{};
    front_display->brightness_override = load_brightness();
    front_display->sensor_level = 0;
    front_display->event_loop = tovi_event_loop_alloc();
    front_display->message_queue =
        tovi_message_queue_alloc(kQueueLength, sizeof(FrontDisplayMessage));
    tovi_event_loop_subscribe_message_queue(front_display->event_loop, front_display->message_queue,
                                            ToviEventLoopEventIn, on_message, front_display);
    front_display->power = static_cast<Power*>(tovi_record_open(RECORD_POWER));

    tovi_hal_display_power_pin_init();
    tovi_hal_display_power_enable();
    tovi_hal_display_power_pin_attach_callback(on_power_line, front_display);
    tovi_hal_display_power_pin_interrupt_enable();
    // Gives the panel's power time to settle before the first start.
    tovi_delay_ms(kPowerSettleMs);

    // Without a ready battery the hardware stays stopped until the power line reports On.
    if(power_is_battery_ready(front_display->power)) {
        hardware_start(front_display);
        front_display->enabled = true;
    }

    front_display->light_sensor_pubsub =
        static_cast<ToviPubSub*>(tovi_record_open(RECORD_LIGHT_SENSOR_EVENTS));
    front_display->light_sensor_subscription = tovi_pubsub_subscribe(
        front_display->light_sensor_pubsub, on_light_sensor_event, front_display);
    return front_display;
}

void front_display_free(FrontDisplaySrv* front_display) {
    tovi_check(front_display);
    // The interrupt and its callback go first, so that no interrupt posts into the queue freed
    // below.
    tovi_hal_display_power_pin_interrupt_disable();
    tovi_hal_display_power_pin_attach_callback(nullptr, nullptr);
    tovi_pubsub_unsubscribe(front_display->light_sensor_pubsub,
                            front_display->light_sensor_subscription);
    tovi_record_close(RECORD_LIGHT_SENSOR_EVENTS);
    if(front_display->enabled) hardware_stop();
    tovi_record_close(RECORD_POWER);
    tovi_event_loop_unsubscribe(front_display->event_loop, front_display->message_queue);
    tovi_message_queue_free(front_display->message_queue);
    tovi_event_loop_free(front_display->event_loop);
    free(front_display);
}

void front_display_draw(FrontDisplaySrv* front_display, const uint8_t* frame) {
    tovi_check(front_display && frame);
    FrontDisplayMessage message{};
    message.api_lock = tovi_api_lock_alloc_locked();
    message.type = FrontDisplayMessageTypeDraw;
    message.frame_buffer = frame;
    put(front_display, message, ToviWaitForever);
    // Blocks until the loop has handled the Draw message and copied the frame.
    tovi_api_lock_wait_unlock_and_free(message.api_lock);
}

void front_display_set_brightness(FrontDisplaySrv* front_display, uint8_t brightness) {
    tovi_check(front_display);
    FrontDisplayMessage message{};
    message.type = FrontDisplayMessageTypeBrightness;
    message.brightness = brightness;
    // Returns once queued; until the loop handles it, the getter still returns the old setting.
    put(front_display, message, ToviWaitForever);
}

uint8_t front_display_get_brightness_setting(FrontDisplaySrv* front_display) {
    tovi_check(front_display);
    // Returns the stored setting, FRONT_DISPLAY_BRIGHTNESS_AUTO included, and not the brightness
    // in effect.
    return std::atomic_ref<uint8_t>(front_display->brightness_override)
        .load(std::memory_order_relaxed);
}

int32_t front_display_srv(void*) {
    FrontDisplaySrv* front_display = front_display_alloc();
    // The record appears only once the hardware and subscriptions are set up.
    tovi_record_create(RECORD_FRONT_DISPLAY, front_display);
    TOVI_LOG_I(kTag, "Front Display Service started");
    tovi_event_loop_run(front_display->event_loop);
    return 0;
}

}  // extern "C"
