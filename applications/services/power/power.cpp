/*
 * Runs the power service: its own event loop drives the charger over I2C, watches the charger's
 * interrupt line, hosts the USB Power Delivery engine and publishes battery and USB events. Other
 * threads reach it through a message queue. call blocks on an API lock until on_message has served
 * the request, while power_off and PD updates are queued without waiting. A one-second tick reads
 * the charger's status, faults and ADC values, filters the battery voltage, derives charge and
 * battery state, and starts PD once charging is past pre-charge. The interrupt line only releases
 * a semaphore; the loop then reads and logs the flags and tracks USB presence.
 */
#include "power.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "bq25798.h"
#include "power_battery.h"
#include "power_i.h"
#include "tovi/core/check.h"
#include "tovi/core/event_loop_tick.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"
#include "tovi/core/record.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_i2c.h"
#include "tovi_hal_power.h"

namespace {

constexpr const char* kTag = "Power";
// Room for four pending messages; callers going through call wait forever for a free slot.
constexpr uint32_t kQueueLength = 4;
constexpr uint32_t kUpdateIntervalMs = 1000;
constexpr uint32_t kInitialInputCurrentMa = 500;
constexpr uint32_t kInitialChargeCurrentMa = 1500;
constexpr uint32_t kChargeVoltageMv = 4200;
constexpr uint32_t kHardwareResetWaitMs = 100;
// While the filtered battery voltage is below this, readings are taken unfiltered. That includes
// the 0 set at start-up.
constexpr float kUnfilteredBelowMv = 2500.0f;
constexpr uint32_t kPdStandardVoltageMv = 5000;
constexpr uint32_t kPdHighVoltageMv = 9000;
// Bit 0 of the charger's interrupt flags, named Vbus present in on_gpio_interrupt's table.
constexpr uint32_t kVbusPresentFlag = 1U << 0;

ToviHalI2cBusHandle* charger_bus() {
    return &tovi_hal_i2c_handle_1;
}

// The bus held for one group of charger operations.
class ChargerBus {
public:
    // The constructor acquires the bus and the destructor releases it, so the bus is held for the
    // object's whole scope. Copying is deleted so the bus is released exactly once.
    ChargerBus() { tovi_hal_i2c_acquire(charger_bus()); }
    ~ChargerBus() { tovi_hal_i2c_release(charger_bus()); }
    ChargerBus(const ChargerBus&) = delete;
    ChargerBus& operator=(const ChargerBus&) = delete;
    ToviHalI2cBusHandle* handle() const { return charger_bus(); }
};

// The published event carries only its type.
void publish(Power* power, PowerEventType type) {
    PowerEvent event = {type};
    tovi_pubsub_publish(power->event_pubsub, &event);
}

// Done is not counted as charging; it is reported through is_full_charged instead.
bool is_charging_state(Bq25798ChargeState state) {
    return state == Bq25798ChargeStateTrickle || state == Bq25798ChargeStatePreCharge ||
           state == Bq25798ChargeStateFast || state == Bq25798ChargeStateTaper ||
           state == Bq25798ChargeStateTopOff;
}

// Past pre-charge: Power Delivery may ask for more than the battery's start
// can take.
bool past_precharge(Bq25798ChargeState state) {
    return state == Bq25798ChargeStateFast || state == Bq25798ChargeStateTaper ||
           state == Bq25798ChargeStateTopOff || state == Bq25798ChargeStateDone;
}

// Sets the flag and publishes the matching event. present_text lets start-up and the tick log
// different messages.
void set_battery_present(Power* power, bool present, const char* present_text) {
    power->state.battery_ready = present;
    if(present) {
        publish(power, PowerEventBatteryPresent);
        TOVI_LOG_I(kTag, "%s", present_text);
    } else {
        publish(power, PowerEventBatteryNotPresent);
        TOVI_LOG_I(kTag, "Battery is not present");
    }
}

// Both tables are indexed by PowerBatteryState, so their order must follow the states' values.
constexpr PowerEventType kStopEvent[] = {PowerEventBatteryNormalStop, PowerEventBatteryLowStop,
                                         PowerEventBatteryCriticalStop};
constexpr PowerEventType kStartEvent[] = {PowerEventBatteryNormalStart, PowerEventBatteryLowStart,
                                          PowerEventBatteryCriticalStart};

void run_battery_state(Power* power, uint32_t voltage, bool charging) {
    // Events go out only on a change: the old state's stop event first, then the new state's start
    // event, and only then does the stored state move on.
    PowerBatteryState next = power_battery_state_next(power->battery_state, voltage, charging);
    if(next == power->battery_state) return;
    TOVI_LOG_D(kTag, "Battery state transition: %s -> %s",
               power_battery_state_name(power->battery_state), power_battery_state_name(next));
    publish(power, kStopEvent[power->battery_state]);
    publish(power, kStartEvent[next]);
    power->battery_state = next;
}

// PD is marked started before the engine starts. power_update calls this only while the flag is
// false, and this file sets it false only at start-up.
void start_usb_pd(Power* power) {
    TOVI_LOG_I(kTag, "Initializing USB PD");
    power->state.pd_initialized = true;
    power_usb_pd_start(power->usb_pd);
}

// The charger's three reads of one update. A failed read leaves nothing to
// go by: the update then changes nothing, so that no value or event comes
// from a half-read charger; the failure and the recovery are logged once.
struct ChargerReadings {
    Bq25798ChargerStatus status;
    Bq25798ChargerFault fault;
    Bq25798AdcValues adc;
};

// Reset and the board's set-up, with the limits in force. A charger absent
// at start (or one that did not take its set-up) gets it once it answers:
// left unconfigured, its converter would give no readings.
bool configure_charger(Power* power, ChargerBus& bus) {
    // The steps run in order and stop at the first failure. They apply the current limits, so a
    // reconfigure keeps values changed through messages.
    bool ok = bq25798_reset(bus.handle()) && bq25798_set_cfg(bus.handle()) &&
              bq25798_set_input_current_limit(bus.handle(), power->input_current_limit) &&
              bq25798_set_charge_current_limit(bus.handle(), power->charger_current_limit) &&
              bq25798_set_charge_voltage_limit(bus.handle(), kChargeVoltageMv) &&
              bq25798_charge_enable(bus.handle(), power->charger_enabled);
    // False leaves the charger unconfigured, so read_charger tries again on the next tick.
    power->state.charger_configured = ok;
    return ok;
}

// Configures the charger first when needed, then reads status, fault and ADC in that order,
// stopping at the first failed read.
bool read_charger(Power* power, ChargerReadings* readings) {
    bool ok;
    {
        // The bus is held only inside this block and is released before logging.
        ChargerBus bus;
        if(!power->state.charger_configured && configure_charger(power, bus)) {
            TOVI_LOG_I(kTag, "Charger is ready");
        }
        ok = bq25798_get_charger_status(bus.handle(), &readings->status) &&
             bq25798_get_charger_fault(bus.handle(), &readings->fault) &&
             bq25798_get_adc_values(bus.handle(), &readings->adc);
    }
    // Logging only when charger_alive changes gives one warning when reads start failing and one
    // notice when they recover, however many ticks pass in between.
    if(ok != power->state.charger_alive) {
        if(ok) {
            TOVI_LOG_I(kTag, "Charger answers again");
        } else {
            TOVI_LOG_W(kTag, "Charger read failed: keeping the last values");
        }
    }
    power->state.charger_alive = ok;
    return ok;
}

void on_gpio_interrupt(void* object, void* context) {
    auto* power = static_cast<Power*>(context);
    (void)tovi_semaphore_acquire(static_cast<ToviSemaphore*>(object), 0);
    ChargerBus bus;
    uint32_t flags = 0;
    if(bq25798_get_charger_irq_flags(bus.handle(), &flags)) {
        TOVI_LOG_D(kTag, "Charger Interrupt flags: %08lX", static_cast<unsigned long>(flags));
        static constexpr struct {
            uint8_t bit;
            const char* text;
        } kFlagNames[] = {
            {0, "\tVbus present"},
            {1, "\tAC1 present"},
            {2, "\tAC2 present"},
            {3, "\tPower good"},
            {4, "\tPoor source"},
            {5, "\tWatchdog"},
            {6, "\tVindpm Votg"},
            {7, "\tIindpm Iotg"},
            {8, "\tBC1.2 done"},
            {9, "\tVbat present"},
            {10, "\tThermal regulation"},
            {12, "\tVbus status"},
            {14, "\tICO status"},
            {15, "\tCharge status"},
            {16, "\tTop off timer"},
            {17, "\tPre charge timer"},
            {18, "\tTrickle charge timer"},
            {19, "\tFast charge timer"},
            {20, "\tVsys min regulation"},
            {21, "\tADC done"},
            {22, "\tDP DM done"},
            {24, "\tThermal shutdown"},
            {25, "\tThermal warm"},
            {26, "\tThermal cool"},
            {27, "\tThermal cold"},
            {28, "\tVbat OTG low"},
        };
        // Each set bit that has a table entry logs its name at debug level; set bits without an
        // entry go unnamed.
        for(const auto& flag : kFlagNames) {
            if(flags & (1U << flag.bit)) TOVI_LOG_D(kTag, "%s", flag.text);
        }
        Bq25798ChargerStatus status;
        // The status is read again only when Vbus presence is among the flags. A failed read
        // leaves usb_connected as it was.
        if((flags & kVbusPresentFlag) && bq25798_get_charger_status(bus.handle(), &status)) {
            if(status.vbus_present) {
                // The input current limit is applied again whenever Vbus is present, using the
                // last value set at start-up or by PD.
                bq25798_set_input_current_limit(bus.handle(), power->input_current_limit);
            }
            if(status.vbus_present != power->state.usb_connected) {
                // Published only when the connection changes. The tick also updates usb_connected
                // but publishes nothing.
                publish(power, PowerEventUsbConnectionStateUpdate);
            }
            power->state.usb_connected = status.vbus_present;
        }
    }
    // The ADC is enabled whether or not the flag read succeeded.
    bq25798_adc_enable(bus.handle(), true);
}

void log_capabilities(const PowerUsbPdCapability& caps) {
    TOVI_LOG_I(kTag, "PD Capabilities: %u (default %.3fA)", caps.cap_number,
               caps.passive_mode_current / 1000.0);
    // Bounded by both the reported count and the array size, so a count above POWER_USB_PD_CAP_MAX
    // cannot read past cap.
    for(uint8_t i = 0; i < caps.cap_number && i < POWER_USB_PD_CAP_MAX; i++) {
        const PowerUsbPdCap& cap = caps.cap[i];
        if(cap.is_fixed) {
            TOVI_LOG_I(kTag, "[%u] fixed %.3fV %.3fA", cap.pdo_id, cap.voltage_min / 1000.0,
                       cap.current_max / 1000.0);
        } else {
            TOVI_LOG_I(kTag, "[%u] PPS %.3f-%.3fV %.3fA", cap.pdo_id, cap.voltage_min / 1000.0,
                       cap.voltage_max / 1000.0, cap.current_max / 1000.0);
        }
    }
}

void on_usb_pd_update(Power* power, uint32_t voltage, uint32_t current) {
    TOVI_LOG_I(kTag, "USB PD Mode: %.3fV %.3fA", voltage / 1000.0, current / 1000.0);
    PowerUsbPdCapability caps;
    power_usb_pd_get_capabilities(power->usb_pd, &caps);
    log_capabilities(caps);
    PowerPdInfo& pd = power->pd_info;
    pd.voltage_set = voltage;
    pd.current_max = current;
    pd.cc_line = caps.cc_line;
    pd.cap_id = caps.cap_id_current;
    pd.passive_mode_current = caps.passive_mode_current;
    pd.cap_number = caps.cap_number;
    // The whole array is copied, including entries beyond cap_number.
    for(size_t i = 0; i < POWER_USB_PD_CAP_MAX; i++)
        pd.cap[i] = caps.cap[i];
    // Example: a contract at 5000 mV, with more than one capability and PD started, leads to a
    // request for 9000 mV. An update at 9000 mV makes no further request.
    if(voltage == kPdStandardVoltageMv && caps.cap_number > 1 && power->state.pd_initialized) {
        power_usb_pd_request_power(power->usb_pd, kPdHighVoltageMv, 0);
    }
    // The negotiated current becomes the charger's input limit at once, and it stays the value
    // re-applied on Vbus interrupts.
    power->input_current_limit = current;
    ChargerBus bus;
    bq25798_set_input_current_limit(bus.handle(), power->input_current_limit);
}

void set_pd_mode(Power* power, uint32_t voltage) {
    // Requests are dropped unless a battery is present and PD has been started.
    if(!power->state.battery_ready || !power->state.pd_initialized) return;
    power_usb_pd_request_power(power->usb_pd, voltage, 0);
}

void reboot(Power* power, PowerRebootMode mode) {
    switch(mode) {
    // The charger's power reset is expected to end the run within the wait. If execution gets past
    // the wait, the service crashes instead of carrying on.
    case PowerRebootHardware: {
        {
            ChargerBus bus;
            bq25798_power_switch(bus.handle(), Bq25798PowerReset);
        }
        tovi_delay_ms(kHardwareResetWaitMs);
        tovi_crash("Should never happen");
    }
    case PowerRebootNormal:
        tovi_hal_power_reset_917(false);
        tovi_hal_power_reset();
    case PowerRebootNormalU5:
        tovi_hal_power_reset();
    case PowerRebootNormal917:
        tovi_hal_power_reset_917(false);
        break;
    case PowerRebootDfuU5:
        tovi_hal_power_boot_dfu();
    case PowerRebootDfu917:
        tovi_hal_power_reset_917(true);
        break;
    default:
        tovi_crash(TOVI_CHECK_MESSAGE_CHECK);
    }
    (void)power;
}

// The tick, the interrupt handler and requests are all callbacks of this one loop, so they change
// the service's state one at a time.
void on_message(void* object, void* context) {
    auto* power = static_cast<Power*>(context);
    PowerMessage message;
    tovi_check(tovi_message_queue_get(static_cast<ToviMessageQueue*>(object), &message, 0) ==
               ToviStatusOk);
    switch(message.type) {
    case PowerMessageTypeOff: {
        // This request comes from power_off, which queues it without a lock and does not wait.
        ChargerBus bus;
        bq25798_power_switch(bus.handle(), Bq25798PowerOff);
        break;
    }
    case PowerMessageTypeReboot:
        reboot(power, message.reboot_mode);
        break;
    case PowerMessageTypeGetInfo:
        *message.info = power->info;
        break;
    case PowerMessageTypeIsUsbConnected:
        *message.bool_param = power->state.usb_connected;
        break;
    case PowerMessageTypeIsBatteryReady:
        *message.bool_param = power->state.battery_ready;
        break;
    case PowerMessageTypeChargeEnable: {
        // Stored before it is written, so configure_charger applies it again if the charger has to
        // be set up anew.
        power->charger_enabled = *message.bool_param;
        ChargerBus bus;
        bq25798_charge_enable(bus.handle(), power->charger_enabled);
        break;
    }
    case PowerMessageTypeSetChargeCurrent: {
        // Stored first for the same reason, so a later reconfigure keeps this limit.
        power->charger_current_limit = static_cast<uint32_t>(*message.int_param);
        ChargerBus bus;
        bq25798_set_charge_current_limit(bus.handle(), power->charger_current_limit);
        break;
    }
    case PowerMessageTypePdGetInfo:
        *message.pd_info = power->pd_info;
        break;
    case PowerMessageTypePdRequest:
        set_pd_mode(power, message.pd_mode.voltage);
        break;
    case PowerMessageTypeUsbPdUpdate:
        on_usb_pd_update(power, message.pd_mode.voltage, message.pd_mode.current);
        break;
    default:
        tovi_crash(TOVI_CHECK_MESSAGE_CHECK);
    }
    // Messages queued without waiting, from power_off or power_on_usb_pd_update, carry no lock.
    if(message.lock) tovi_api_lock_unlock(message.lock);
}

// The 1-second update.
void power_update(Power* power) {
    // A failed read returns before anything changes, so info keeps its last values.
    ChargerReadings r{};
    if(!read_charger(power, &r)) return;
    // A converter that has not measured yet (just set up) reads 0 mV: no
    // battery state may come of that.
    if(r.adc.vbat_mv == 0 && r.status.battery_present) return;
    PowerInfo& info = power->info;
    // Copies the raw status and fault bytes for debugging; the sizes of the info fields set how
    // many bytes are copied.
    for(size_t i = 0; i < sizeof(info.debug.charger_status); i++)
        info.debug.charger_status[i] = r.status.raw[i];
    for(size_t i = 0; i < sizeof(info.debug.charger_fault); i++)
        info.debug.charger_fault[i] = r.fault.raw[i];

    if(r.status.battery_present != power->state.battery_ready) {
        set_battery_present(power, r.status.battery_present, "Battery is ready");
    }
    // Tracks Vbus without publishing; connection events come from the interrupt handler.
    power->state.usb_connected = r.status.vbus_present;

    // Example: a filtered 3800 mV and a reading of 3900 mV give 0.9*3800 + 0.1*3900 = 3810 mV.
    // Starting from 0, the first reading is taken as it is, so the average does not climb up from
    // zero.
    if(info.voltage_battery < kUnfilteredBelowMv) {
        info.voltage_battery = r.adc.vbat_mv;
    } else {
        info.voltage_battery = 0.9f * info.voltage_battery + 0.1f * r.adc.vbat_mv;
    }

    bool charging = is_charging_state(r.status.charge_state);
    if(charging != info.is_charging) {
        info.is_charging = charging;
        publish(power, PowerEventChargingStateUpdate);
    }
    info.is_full_charged = r.status.charge_state == Bq25798ChargeStateDone;

    // Computed from the filtered voltage, the latest current and the charging flag. An event goes
    // out only when the percentage changes.
    uint8_t charge = power_get_battery_charge(info.voltage_battery, r.adc.ibat_ma, charging);
    if(charge != info.charge) {
        info.charge = charge;
        publish(power, PowerEventChargeAmountUpdate);
    }

    info.current_battery = r.adc.ibat_ma;
    info.current_usb = r.adc.ibus_ma;
    info.voltage_usb = r.adc.vbus_mv;
    info.temperature_charger = r.adc.tdie_celsius;
    info.temperature_battery = r.adc.ts_percent;
    info.charge_ilim_usb = power->input_current_limit;
    info.charge_ilim_battery = power->charger_current_limit;
    info.charge_enabled = power->charger_enabled;

    // PD starts on the first tick that sees fast charge, taper, top-off or done.
    if(!power->state.pd_initialized && past_precharge(r.status.charge_state)) {
        start_usb_pd(power);
    }
    // The filtered voltage is truncated to whole millivolts for the state machine.
    run_battery_state(power, static_cast<uint32_t>(info.voltage_battery), charging);
}

void on_tick(void* context) {
    power_update(static_cast<Power*>(context));
}

// Queues `message` and waits until the service has carried it out.
void call(Power* power, PowerMessage message) {
    tovi_check(power);
    // The message is a copy, but its result pointers point into the caller. The caller stays
    // blocked until on_message unlocks, so those pointers remain valid while the handler uses
    // them.
    message.lock = tovi_api_lock_alloc_locked();
    tovi_check(tovi_message_queue_put(power->message_queue, &message, ToviWaitForever) ==
               ToviStatusOk);
    tovi_api_lock_wait_unlock_and_free(message.lock);
}

// A heap copy of a PD update that did not fit in the queue; on_pending_pd_update frees it after
// use.
struct PendingPdUpdate {
    Power* power;
    uint32_t voltage;
    uint32_t current;
};

void on_pending_pd_update(void* context) {
    auto* pending = static_cast<PendingPdUpdate*>(context);
    on_usb_pd_update(pending->power, pending->voltage, pending->current);
    free(pending);
}

// A yes-or-no question to the service.
bool ask(Power* power, PowerMessageType type) {
    bool answer = false;
    PowerMessage message{};
    message.type = type;
    // The handler writes the answer through bool_param before it unlocks.
    message.bool_param = &answer;
    call(power, message);
    return answer;
}

// Runs from the charger line's interrupt callback and only releases the semaphore; the charger
// itself is read later by on_gpio_interrupt on the loop.
void on_charger_line(void* context) {
    tovi_semaphore_release(static_cast<ToviSemaphore*>(context));
}

}  // namespace

extern "C" {

Power* power_alloc(ToviPubSub* event_pubsub) {
    tovi_check(event_pubsub);
    // Placement new on malloc'd memory; power_free undoes it with the destructor and free.
    auto* power = new(malloc(sizeof(Power))) Power{};
    power->event_pubsub = event_pubsub;
    power->input_current_limit = kInitialInputCurrentMa;
    power->charger_current_limit = kInitialChargeCurrentMa;
    power->charger_enabled = true;
    power->battery_state = PowerBatteryStateNormal;
    power->event_loop = tovi_event_loop_alloc();
    power->gpio_semaphore = tovi_semaphore_alloc(1, 0);
    power->message_queue = tovi_message_queue_alloc(kQueueLength, sizeof(PowerMessage));
    tovi_event_loop_subscribe_message_queue(power->event_loop, power->message_queue,
                                            ToviEventLoopEventIn, on_message, power);
    power->usb_pd = power_usb_pd_alloc(&power->usb_pd_queue);
    tovi_event_loop_subscribe_message_queue(power->event_loop, power->usb_pd_queue,
                                            ToviEventLoopEventIn, power_usb_pd_msg_handler,
                                            power->usb_pd);
    // Every kUpdateIntervalMs the loop's tick runs power_update.
    tovi_event_loop_tick_set(power->event_loop, kUpdateIntervalMs, on_tick, power);

    TOVI_LOG_I(kTag, "Configuring interrupt source");
    tovi_event_loop_subscribe_semaphore(power->event_loop, power->gpio_semaphore,
                                        ToviEventLoopEventIn, on_gpio_interrupt, power);
    // The charger's interrupt line is watched for falling edges.
    tovi_hal_gpio_init(&gpio_bq25798_irq, GpioModeInterruptFall, GpioPullNo, GpioSpeedLow);
    tovi_hal_gpio_add_int_callback(&gpio_bq25798_irq, on_charger_line, power->gpio_semaphore);

    TOVI_LOG_I(kTag, "Initializing charger");
    ChargerBus bus;
    if(bq25798_init(bus.handle())) {
        TOVI_LOG_I(kTag, "Charger is ready");
        // charger_alive starts as the result of configuring. After a failed set-up, failing reads
        // then log nothing, and the first good read logs a recovery.
        power->state.charger_alive = configure_charger(power, bus);
    } else {
        TOVI_LOG_E(kTag, "Charger is absent");
    }
    Bq25798ChargerStatus status{};
    // If the status read fails, status stays zeroed, so the battery is reported as not present
    // until a tick sees it.
    if(bq25798_get_charger_status(bus.handle(), &status)) {
        power->state.usb_connected = status.vbus_present;
    }
    set_battery_present(power, status.battery_present, "Battery is present");
    power->state.pd_initialized = false;
    // Zero makes the first tick take the battery reading unfiltered.
    power->info.voltage_battery = 0.0f;
    bq25798_set_charge_current_limit(bus.handle(), power->charger_current_limit);
    bq25798_set_charge_voltage_limit(bus.handle(), kChargeVoltageMv);
    return power;
}

void power_free(Power* power) {
    tovi_check(power);
    tovi_hal_gpio_remove_int_callback(&gpio_bq25798_irq);
    // The interrupt callback is removed first, so the line can no longer release the semaphore.
    // Each source is unsubscribed before it is freed.
    tovi_event_loop_unsubscribe(power->event_loop, power->gpio_semaphore);
    tovi_event_loop_unsubscribe(power->event_loop, power->usb_pd_queue);
    tovi_event_loop_unsubscribe(power->event_loop, power->message_queue);
    power_usb_pd_free(power->usb_pd);
    tovi_message_queue_free(power->message_queue);
    tovi_semaphore_free(power->gpio_semaphore);
    tovi_event_loop_free(power->event_loop);
    power->~Power();
    free(power);
}

bool power_off(Power* power) {
    tovi_check(power);
    // Refused while USB is connected. The message is queued without a lock, so this returns before
    // the charger is switched off.
    if(power_is_usb_connected(power)) return false;
    PowerMessage message{};
    message.type = PowerMessageTypeOff;
    tovi_check(tovi_message_queue_put(power->message_queue, &message, ToviWaitForever) ==
               ToviStatusOk);
    return true;
}

void power_reboot(Power* power, PowerRebootMode mode) {
    PowerMessage message{};
    message.type = PowerMessageTypeReboot;
    message.reboot_mode = mode;
    call(power, message);
}

void power_get_info(Power* power, PowerInfo* info) {
    tovi_check(info);
    PowerMessage message{};
    message.type = PowerMessageTypeGetInfo;
    message.info = info;
    call(power, message);
}

bool power_is_usb_connected(Power* power) {
    return ask(power, PowerMessageTypeIsUsbConnected);
}

bool power_is_battery_ready(Power* power) {
    return ask(power, PowerMessageTypeIsBatteryReady);
}

void power_charge_enable(Power* power, bool enable) {
    PowerMessage message{};
    message.type = PowerMessageTypeChargeEnable;
    // bool_param points at the argument, which stays valid because call waits until the handler
    // has read it.
    message.bool_param = &enable;
    call(power, message);
}

void power_set_charge_current(Power* power, int32_t current_ma) {
    // An out-of-range current stops at a check before it reaches the service.
    tovi_check(current_ma >= 0 && current_ma <= BQ25798_CHARGE_CURRENT_LIMIT_MAX_MA);
    PowerMessage message{};
    message.type = PowerMessageTypeSetChargeCurrent;
    message.int_param = &current_ma;
    call(power, message);
}

void power_get_pd_info(Power* power, PowerPdInfo* info) {
    tovi_check(info);
    PowerMessage message{};
    message.type = PowerMessageTypePdGetInfo;
    message.pd_info = info;
    call(power, message);
}

void power_set_pd_mode(Power* power, uint32_t voltage) {
    PowerMessage message{};
    message.type = PowerMessageTypePdRequest;
    message.pd_mode.voltage = voltage;
    call(power, message);
}

ToviPubSub* power_get_pubsub(Power* power) {
    tovi_check(power);
    return power->event_pubsub;
}

// The engine runs in the service's own loop, which must not wait on its own
// queue: a full queue hands the update to the loop as a pending call.
void power_on_usb_pd_update(Power* power, uint32_t voltage, uint32_t current) {
    tovi_check(power);
    PowerMessage message{};
    message.type = PowerMessageTypeUsbPdUpdate;
    message.pd_mode.voltage = voltage;
    message.pd_mode.current = current;
    // Zero wait, so a full queue never blocks the loop that would drain it.
    if(tovi_message_queue_put(power->message_queue, &message, 0) == ToviStatusOk) return;
    // on_pending_pd_update frees this copy once the loop runs it.
    auto* pending = new(malloc(sizeof(PendingPdUpdate))) PendingPdUpdate{power, voltage, current};
    tovi_event_loop_pend_callback(power->event_loop, on_pending_pd_update, pending);
}

int32_t power_srv(void* context) {
    (void)context;
    // The service's events go to a newly created pubsub, reachable through power_get_pubsub.
    Power* power = power_alloc(tovi_pubsub_alloc());
    tovi_record_create(RECORD_POWER, power);
    TOVI_LOG_I(kTag, "Running event loop");
    // Returns only if the loop stops.
    tovi_event_loop_run(power->event_loop);
    return 0;
}

}  // extern "C"
