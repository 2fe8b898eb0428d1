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
