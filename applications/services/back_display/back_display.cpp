/*
 * Drives the back panel from its own event-loop thread. Callers pack a frame into the draw buffer
 * under buffers_mutex and raise FrameDrawn. The loop swaps it into the send buffer and arms the
 * panel's refresh-pulse interrupt; at the next pulse it sends the frame to the SSD1320 and disarms
 * the interrupt. Brightness, the sensor's automatic contrast and a counted sleep request are kept
 * under property_mutex. The loop applies them, or saves brightness to the JSON config, when their
 * event bits arrive. Interrupt and sensor callbacks only set bits.
 */
#include "back_display.h"

#include <stdlib.h>

#include <algorithm>
#include <new>
#include <utility>

#include "back_display_frame.h"
#include "back_display_i.h"
#include "services/light_sensor/light_sensor.h"
#include "ssd1320.h"
#include "toolbox/json_config.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"
#include "tovi_hal_gpio.h"

namespace {

constexpr const char* kTag = "BackDisplay";
// This contrast holds until the sensor reports its first level.
constexpr uint8_t kLightLevelAtStart = 0;

using Hold = tovi::MutexHold;

uint8_t load_brightness() {
    int32_t brightness = 0;
    const int32_t fallback = BACK_DISPLAY_BRIGHTNESS_AUTO;
    if(json_config_read_single_int(BACK_DISPLAY_CONFIG_PATH, BACK_DISPLAY_CONFIG_KEY_BRIGHTNESS,
                                   &brightness, &fallback) == JsonConfigStatusError) {
        TOVI_LOG_E(kTag, "Failed to read brightness, using automatic");
        return BACK_DISPLAY_BRIGHTNESS_AUTO;
    }
    // Values outside 0..AUTO, such as -1 or AUTO + 1, select automatic.
    if(brightness < 0 || brightness > BACK_DISPLAY_BRIGHTNESS_AUTO)
        return BACK_DISPLAY_BRIGHTNESS_AUTO;
    return static_cast<uint8_t>(brightness);
}

// Under property_mutex.
uint8_t contrast_of(const BackDisplaySrv* back_display) {
    // AUTO follows the sensor; any lower value is mapped to a fixed contrast.
    if(back_display->brightness_override == BACK_DISPLAY_BRIGHTNESS_AUTO)
        return back_display->sensor_contrast;
    return back_display_contrast_fixed(back_display->brightness_override);
}

// The light sensor's thread, with its hub's lock held: only the property
// and an event.
void on_light_sensor_event(const void* message, void* context) {
    auto* back_display = static_cast<BackDisplaySrv*>(context);
    const auto* event = static_cast<const LightSensorEvent*>(message);
    if(event->type != LightSensorEventTypeLightLevelChanged) return;
    {
        Hold hold(back_display->property_mutex);
        // Only the contrast is computed here; the panel itself is written in the service thread.
        back_display->sensor_contrast = back_display_contrast_auto(event->light_level);
    }
    tovi_event_loop_set_custom_event(back_display->event_loop, BackDisplayEventUpdateContrast);
}

// Interrupt context: only an event.
void on_refresh_pulse(void* context) {
    auto* back_display = static_cast<BackDisplaySrv*>(context);
    tovi_event_loop_set_custom_event(back_display->event_loop, BackDisplayEventRefreshPulse);
}

// Service thread. Bits gathered since the last call arrive together.
void on_events(uint32_t events, void* context) {
    auto* back_display = static_cast<BackDisplaySrv*>(context);
    if(events & BackDisplayEventFrameDrawn) {
        Hold hold(back_display->buffers_mutex);
        // A frame drawn after the last event was taken has been swapped in
        // with it already: its own event finds nothing new, and swapping
        // again would send the older frame.
        if(back_display->frame_waiting) {
            std::swap(back_display->send_buffer, back_display->draw_buffer);
            back_display->frame_waiting = false;
            // dirty marks a frame that the next pulse must send.
            back_display->dirty = true;
            // The panel's pulses matter only while a frame waits: a still
            // picture costs no wake-ups.
            tovi_hal_gpio_enable_int_callback(&gpio_back_display_fr);
        }
    }
    // Sending only at the pulse keeps the write behind the panel's scan: no
    // tearing. Drawing packs into the other frame meanwhile.
    if((events & BackDisplayEventRefreshPulse) && back_display->dirty) {
        // No mutex is needed here: only this thread swaps send_buffer, and drawing writes only
        // draw_buffer.
        ssd1320_draw(back_display->data[back_display->send_buffer]);
        back_display->dirty = false;
        // Disarmed after each send; the next FrameDrawn re-arms it.
        tovi_hal_gpio_disable_int_callback(&gpio_back_display_fr);
    }
    constexpr uint32_t kPropertyEvents = BackDisplayEventUpdateContrast |
                                         BackDisplayEventSaveBrightness |
                                         BackDisplayEventUpdateSleep;
    if(!(events & kPropertyEvents)) return;
    Hold hold(back_display->property_mutex);
    if(events & BackDisplayEventUpdateContrast) ssd1320_set_contrast(contrast_of(back_display));
    // The panel sleeps while at least one holder asks for it.
    if(events & BackDisplayEventUpdateSleep) ssd1320_sleep_mode(back_display->sleep_holders != 0);
    if(events & BackDisplayEventSaveBrightness) {
        // The file is written with property_mutex held, so brightness setters block until the save
        // ends.
        if(json_config_write_single_int(BACK_DISPLAY_CONFIG_PATH,
                                        BACK_DISPLAY_CONFIG_KEY_BRIGHTNESS,
                                        back_display->brightness_override) != JsonConfigStatusOk) {
            TOVI_LOG_E(kTag, "Failed to save brightness");
        }
    }
}

}  // namespace

extern "C" {

BackDisplaySrv* back_display_alloc(void) {
    // Value-initialised, so sleep_holders starts at 0 and the panel starts awake.
    auto* back_display = new(malloc(sizeof(BackDisplaySrv))) BackDisplaySrv{};
    back_display->event_loop = tovi_event_loop_alloc();
    back_display->buffers_mutex = tovi_mutex_alloc(ToviMutexTypeNormal);
    back_display->property_mutex = tovi_mutex_alloc(ToviMutexTypeNormal);
    // Indexes into data: frame 0 is sent and frame 1 is drawn first.
    back_display->send_buffer = 0;
    back_display->draw_buffer = 1;
    back_display->dirty = false;
    back_display->frame_waiting = false;
    back_display->brightness_override = load_brightness();
    back_display->sensor_contrast = back_display_contrast_auto(kLightLevelAtStart);
    back_display->light_sensor_events =
        static_cast<ToviPubSub*>(tovi_record_open(RECORD_LIGHT_SENSOR_EVENTS));
    // Once subscribed, the sensor callback may run at any time, even before the loop starts. It
    // only writes sensor_contrast under the mutex and sets a bit.
    back_display->light_sensor_subscription = tovi_pubsub_subscribe(
        back_display->light_sensor_events, on_light_sensor_event, back_display);
    tovi_event_loop_set_custom_event_callback(back_display->event_loop, on_events, back_display);

    ssd1320_init();
    {
        // Held because the sensor callback may already be writing sensor_contrast.
        Hold hold(back_display->property_mutex);
        ssd1320_set_contrast(contrast_of(back_display));
    }

    tovi_hal_gpio_init(&gpio_back_display_fr, GpioModeInterruptRise, GpioPullNo, GpioSpeedLow);
    tovi_hal_gpio_add_int_callback(&gpio_back_display_fr, on_refresh_pulse, back_display);
    // Registered but disarmed, so pulses cause no interrupts until a frame waits.
    tovi_hal_gpio_disable_int_callback(&gpio_back_display_fr);
    return back_display;
}

void back_display_free(BackDisplaySrv* back_display) {
    tovi_check(back_display);
    // The interrupt is removed and the pin parked as analog before the subscription ends.
    tovi_hal_gpio_remove_int_callback(&gpio_back_display_fr);
    tovi_hal_gpio_init_simple(&gpio_back_display_fr, GpioModeAnalog);
    tovi_pubsub_unsubscribe(back_display->light_sensor_events,
                            back_display->light_sensor_subscription);
    tovi_record_close(RECORD_LIGHT_SENSOR_EVENTS);
    tovi_mutex_free(back_display->property_mutex);
    tovi_mutex_free(back_display->buffers_mutex);
    tovi_event_loop_free(back_display->event_loop);
    free(back_display);
}

void back_display_draw(BackDisplaySrv* back_display, const uint8_t* data) {
    tovi_check(back_display && data);
    {
        Hold hold(back_display->buffers_mutex);
        // Packing runs in the caller's thread under buffers_mutex, so the loop cannot swap
        // mid-pack. A second draw before the swap overwrites the waiting frame.
        back_display_pack_frame(data, back_display->data[back_display->draw_buffer]);
        back_display->frame_waiting = true;
    }
    tovi_event_loop_set_custom_event(back_display->event_loop, BackDisplayEventFrameDrawn);
}

void back_display_set_brightness(BackDisplaySrv* back_display, uint8_t brightness) {
    tovi_check(back_display);
    {
        Hold hold(back_display->property_mutex);
        back_display->brightness_override = brightness;
    }
    // Both bits in one call: the loop applies the contrast and saves the value in the same pass.
    tovi_event_loop_set_custom_event(
        back_display->event_loop, BackDisplayEventUpdateContrast | BackDisplayEventSaveBrightness);
}

uint8_t back_display_get_brightness(BackDisplaySrv* back_display) {
    tovi_check(back_display);
    Hold hold(back_display->property_mutex);
    return back_display->brightness_override;
}

void back_display_sleep_mode(BackDisplaySrv* back_display, bool sleep) {
    tovi_check(back_display);
    {
        Hold hold(back_display->property_mutex);
        if(sleep) {
            // Requests are counted, so two sleeps need two wakes. The check stops the count at 255
            // and below 0.
            tovi_check(back_display->sleep_holders < UINT8_MAX);
            back_display->sleep_holders++;
        } else {
            tovi_check(back_display->sleep_holders > 0);
            back_display->sleep_holders--;
        }
    }
    tovi_event_loop_set_custom_event(back_display->event_loop, BackDisplayEventUpdateSleep);
}

uint32_t back_display_get_width(void) {
    return SSD1320_WIDTH;
}

uint32_t back_display_get_height(void) {
    return SSD1320_HEIGHT;
}

int32_t back_display_srv(void*) {
    BackDisplaySrv* back_display = back_display_alloc();
    // The priority is raised only after the start, which ran at the thread's initial priority.
    tovi_thread_set_current_priority(ToviThreadPriorityHigh);
    tovi_record_create(RECORD_BACK_DISPLAY, back_display);
    tovi_event_loop_run(back_display->event_loop);
    return 0;
}

}  // extern "C"
