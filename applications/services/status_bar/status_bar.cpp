/*
 * Runs the status bar service. It builds the indicator column under the GUI lock, then subscribes
 * to the power and audio hubs. Publisher callbacks turn each message into custom event bits on the
 * service loop. The loop's callback reads fresh values for the named bits outside the lock and
 * hands them to status_bar_apply under it. Building comes before subscribing, so no update can
 * reach an indicator that does not exist yet.
 */
#include "status_bar_i.h"

#include <cstdlib>
#include <new>

#include "services/gui/modules/flex_layout.h"
#include "tovi/core/memmgr.h"
#include "tovi/core/record.h"

namespace {

// Column width in pixels; the flex alignment centres the indicators across it.
constexpr int32_t kWidth = 12;

// Publisher threads: only a bit for the loop, so that changes close together
// make one redraw.
void on_power_event(const void* message, void* context) {
    auto* bar = static_cast<StatusBar*>(context);
    uint32_t bits = 0;
    switch(static_cast<const PowerEvent*>(message)->type) {
    case PowerEventChargingStateUpdate:
        bits = StatusBarUpdateEventPowerChargingState;
        break;
    case PowerEventChargeAmountUpdate:
        bits = StatusBarUpdateEventPowerChargeAmount;
        break;
    case PowerEventUsbConnectionStateUpdate:
        bits = StatusBarUpdateEventUsbConnectionState;
        break;
    // Other power messages change nothing shown, so they set no bit.
    default:
        return;
    }
    tovi_event_loop_set_custom_event(bar->event_loop, bits);
}

void on_audio_event(const void* message, void* context) {
    auto* bar = static_cast<StatusBar*>(context);
    if(static_cast<const AudioEvent*>(message)->type != AudioEventVolumeUpdate) return;
    tovi_event_loop_set_custom_event(bar->event_loop, StatusBarUpdateEventAudioVolume);
}

// The data comes first: no service is called while the GUI lock is held.
void on_update(uint32_t events, void* context) {
    auto* bar = static_cast<StatusBar*>(context);
    // Fields whose bits are not set stay zero, and status_bar_apply reads only the fields its bits
    // name.
    StatusBarData data{};
    // Both power bits share one power_get_info call: with events 3, both battery setters read the
    // same snapshot.
    if(events & StatusBarUpdateEventAnyPower) power_get_info(bar->power, &data.power);
    if(events & StatusBarUpdateEventAudioVolume) data.volume = audio_get_volume(bar->audio);
    if(events & StatusBarUpdateEventUsbConnectionState)
        data.usb_connected = power_is_usb_connected(bar->power);
    gui_lock(bar->gui);
    status_bar_apply(bar, events, &data);
    gui_unlock(bar->gui);
}

}  // namespace

void status_bar_apply(StatusBar* bar, uint32_t events, const StatusBarData* data) {
    if(events & StatusBarUpdateEventPowerChargingState)
        battery_status_indicator_set_charging_state(bar->battery_status_indicator,
                                                    data->power.is_charging);
    if(events & StatusBarUpdateEventPowerChargeAmount)
        battery_status_indicator_set_charge_amount(
            bar->battery_status_indicator, data->power.is_full_charged ? 100 : data->power.charge);
    if(events & StatusBarUpdateEventUsbConnectionState)
        usb_status_indicator_set_connection_state(bar->usb_status_indicator, data->usb_connected);
    if(events & StatusBarUpdateEventAudioVolume)
        audio_status_indicator_set_volume(bar->audio_status_indicator, data->volume);
}

void status_bar_build(StatusBar* bar, const StatusBarData* data) {
    Widget* root =
        gui_layer_get_root_widget(gui_get_layer(bar->gui, GuiLayerIdSystem), GuiDisplayIdBack);
    FlexLayout* column = flex_layout_alloc(root, FlexLayoutTypeColumn);
    Widget* base = flex_layout_get_base(column);
    // Beneath whatever else the system layer shows (the warnings), whichever
    // was made first.
    lv_obj_move_background(&base->obj);
    // Pinned to the right edge and centred vertically.
    widget_set_align(base, AlignRightMid);
    widget_set_width(base, kWidth);
    widget_set_padding(base, 0, 0, 2, 1);
    flex_layout_set_spacing(column, 3);
    flex_layout_set_align(column, FlexLayoutAlignStart, FlexLayoutAlignCenter,
                          FlexLayoutAlignCenter);

    // Stacked top to bottom in allocation order: Bluetooth, WiFi, sound, USB. The battery leaves
    // the flow and sits below them.
    bar->ble_status_indicator = ble_status_indicator_alloc(base);
    bar->wifi_status_indicator = wifi_status_indicator_alloc(base);
    bar->audio_status_indicator = audio_status_indicator_alloc(base);
    audio_status_indicator_set_volume(bar->audio_status_indicator, data->volume);
    bar->usb_status_indicator = usb_status_indicator_alloc(base);
    usb_status_indicator_set_connection_state(bar->usb_status_indicator, data->usb_connected);

    BatteryStatusIndicator* battery = battery_status_indicator_alloc(base);
    Widget* battery_base = battery_status_indicator_get_base(battery);
    // Taken out of the flex flow, so the battery stays at the bottom of the column however many
    // icons above it are shown.
    widget_set_ignore_layout(battery_base, true);
    widget_set_align(battery_base, AlignBottomMid);
    // Starts with the bar shown and the error mark hidden.
    battery_status_indicator_set_error_state(battery, false);
    battery_status_indicator_set_charging_state(battery, data->power.is_charging);
    // At start the stored percentage, as it is.
    battery_status_indicator_set_charge_amount(battery, data->power.charge);
    bar->battery_status_indicator = battery;
}

namespace {

StatusBar* status_bar_alloc() {
    // StatusBar lives in malloc'd memory, with every pointer null until it is set below.
    auto* bar = new(malloc(sizeof(StatusBar))) StatusBar{};
    bar->event_loop = tovi_event_loop_alloc();
    bar->gui = static_cast<Gui*>(tovi_record_open(RECORD_GUI));
    bar->power = static_cast<Power*>(tovi_record_open(RECORD_POWER));
    bar->audio = static_cast<Audio*>(tovi_record_open(RECORD_AUDIO));

    // Initial values are read before the GUI lock is taken, as in on_update.
    StatusBarData data{};
    power_get_info(bar->power, &data.power);
    data.usb_connected = power_is_usb_connected(bar->power);
    data.volume = audio_get_volume(bar->audio);

    gui_lock(bar->gui);
    status_bar_build(bar, &data);
    gui_unlock(bar->gui);

    tovi_event_loop_set_custom_event_callback(bar->event_loop, on_update, bar);
    tovi_pubsub_subscribe(power_get_pubsub(bar->power), on_power_event, bar);
    tovi_pubsub_subscribe(audio_get_pubsub(bar->audio), on_audio_event, bar);
    // Published last, once the bar is built and subscribed.
    tovi_record_create(RECORD_STATUS_BAR, bar);
    return bar;
}

}  // namespace

extern "C" int32_t status_bar_srv(void* context) {
    (void)context;
    StatusBar* bar = status_bar_alloc();
    // Built once, never freed.
    tovi_event_loop_run(bar->event_loop);
    return 0;
}
