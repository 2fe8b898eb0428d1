#pragma once

#include "audio_status_indicator.h"
#include "battery_status_indicator.h"
#include "ble_status_indicator.h"
#include "services/audio/audio.h"
#include "services/gui/gui.h"
#include "services/power/power.h"
#include "status_bar.h"
#include "tovi/core/event_loop.h"
#include "usb_status_indicator.h"
#include "wifi_status_indicator.h"

// Custom event bits of the service's loop: what to redraw.
typedef enum : uint32_t {
    StatusBarUpdateEventPowerChargingState = 1,
    StatusBarUpdateEventPowerChargeAmount = 2,
    StatusBarUpdateEventAudioVolume = 4,
    StatusBarUpdateEventUsbConnectionState = 8,
    StatusBarUpdateEventAnyPower = 3,
} StatusBarUpdateEvent;

struct StatusBar {
    ToviEventLoop* event_loop;
    Gui* gui;
    Power* power;
    Audio* audio;
    BleStatusIndicator* ble_status_indicator;
    WifiStatusIndicator* wifi_status_indicator;
    AudioStatusIndicator* audio_status_indicator;
    UsbStatusIndicator* usb_status_indicator;
    BatteryStatusIndicator* battery_status_indicator;
};

// What a redraw shows, gathered before the GUI lock is taken.
typedef struct {
    PowerInfo power;
    bool usb_connected;
    float volume;
} StatusBarData;

// Under the GUI lock: the column of indicators on the back display's system
// layer, showing `data`.
void status_bar_build(StatusBar* bar, const StatusBarData* data);
// Under the GUI lock: the parts that `events` (StatusBarUpdateEvent bits)
// name take their values from `data`.
void status_bar_apply(StatusBar* bar, uint32_t events, const StatusBarData* data);
