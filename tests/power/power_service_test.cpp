// The power service over the charger model on the board's I2C bus: the
// first reading, filtering, events only on change, the battery states, the
// charger's interrupt, the USB input contract, power-off, the reboots, a
// charger that stops answering, and the "power" command.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "charger_board.h"
#include "host_gpio.h"
#include "host_kernel.h"
#include "host_ucpd.h"
#include "loop_service.h"
#include "services/power/power_cli.h"
#include "services/power/power_i.h"
#include "test_runtime.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/record.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_i2c.h"
#include "usb_source.h"
#include "usb_supply.h"

namespace {

using namespace std::chrono_literals;
// The limit on every wait for events, information or the USB source; reaching it fails the test
// instead of hanging it.
constexpr auto kPatience = 20s;
// Updates every 20 ms of real time.
constexpr double kClockScale = 50.0;

// Made once per process, before any test measures the heap.
ToviPubSub* power_hub() {
    // A function-local static: it is allocated on the first call, never freed, and shared by every
    // test and service in the process.
    static ToviPubSub* hub = tovi_pubsub_alloc();
    return hub;
}

// Everything published on the hub while it lives.
class EventRecorder {
public:
    // Subscribing in the constructor and unsubscribing in the destructor means events are recorded
    // only while the recorder exists. The tests create it before the service so the service's
    // first events are caught.
    EventRecorder() { subscription_ = tovi_pubsub_subscribe(power_hub(), on_event, this); }
    ~EventRecorder() { tovi_pubsub_unsubscribe(power_hub(), subscription_); }

    // Returns the events seen so far and empties the list, so a later wait_for sees only new
    // events.
    std::vector<PowerEventType> take() {
        std::lock_guard guard(lock_);
        return std::exchange(seen_, {});
    }
    // Waits until `type` has been seen since the last take.
    bool wait_for(PowerEventType type) {
        std::unique_lock guard(lock_);
        // The predicate absorbs spurious wake-ups: this returns true as soon as type is in the
        // list, or false after kPatience.
        return changed_.wait_for(guard, kPatience, [&] {
            return std::find(seen_.begin(), seen_.end(), type) != seen_.end();
        });
    }

private:
    // Runs on the publisher's thread. It keeps only the event type from the message, then wakes
    // any waiter under the same lock.
    static void on_event(const void* message, void* context) {
        auto* self = static_cast<EventRecorder*>(context);
        std::lock_guard guard(self->lock_);
        self->seen_.push_back(static_cast<const PowerEvent*>(message)->type);
        self->changed_.notify_all();
    }

    ToviPubSubSubscription* subscription_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<PowerEventType> seen_;
};

// The service in a firmware thread, published as the record "power" as the
// service body does (the Power Delivery engine reports through it).
struct PowerService : test::LoopService<Power> {
    // The first lambda builds the service in the firmware thread and the second tears it down. The
    // record is destroyed before power_free, so it never points at freed memory.
    PowerService()
        : LoopService(
              [] {
                  Power* power = power_alloc(power_hub());
                  tovi_record_create(RECORD_POWER, power);
                  return power;
              },
              [](Power* power) {
                  tovi_record_destroy(RECORD_POWER);
                  power_free(power);
              }) {}
};

class PowerServiceTest : public testing::Test {
protected:
    // call_once keeps the initialisation to a single run even though both PowerServiceTest and
    // PowerServiceDeathTest run this set-up.
    static void SetUpTestSuite() {
        static std::once_flag started;
        std::call_once(started, [] {
            tovi_hal_i2c_init_early();
            power_hub();
        });
    }

    // Resets the Power Delivery side and plugs in nothing before attaching a charger whose
    // power-off and reset hooks only count. Scaling the clock by 50 makes the service's
    // once-a-second update come every 20 ms of real time.
    void SetUp() override {
        host::ucpd_reset();
        sim::usb_source_start();
        sim::usb_source_plug({});
        model_ = sim::charger_attach({[this] { power_offs_++; }, [this] { power_resets_++; }});
        model_->set_load_ma(0);
        host_clock_set_scale(kClockScale);
    }
    // Unplugs and waits for the PD engine to go idle before the clock is restored and the charger
    // detached.
    void TearDown() override {
        sim::usb_source_plug({});
        host::ucpd_wait_idle();
        host_clock_set_scale(1.0);
        sim::charger_detach();
        host::ucpd_reset();
    }

    // Only the kind is set; every other field of the plug keeps its default.
    static void plug(sim::UsbSourceKind kind) {
        sim::UsbSourcePlug p;
        p.kind = kind;
        sim::usb_source_plug(p);
    }

    // Waits for `condition` on the service's information, updated every
    // (scaled) second.
    template <typename Condition>
    bool wait_info(Power* power, Condition condition, PowerInfo* info) {
        // Polls every 5 ms until the deadline. info holds the last reading either way, so a failed
        // wait still leaves something to inspect.
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while(std::chrono::steady_clock::now() < deadline) {
            power_get_info(power, info);
            if(condition(*info)) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    std::shared_ptr<sim::Bq25798Model> model_;
    std::atomic<int> power_offs_{0};
    std::atomic<int> power_resets_{0};
};

// The first reading is used unfiltered, so it lands within 2 mV of 3700. After the step to 3800,
// one update moves a tenth of the way: 3700 + (3800 - 3700) / 10 = 3710. That is above 3701 but
// well below 3795.
TEST_F(PowerServiceTest, TheFirstReadingIsTakenAsItIsAndLaterOnesAreFiltered) {
    model_->set_battery_open_circuit_mv(3700);
    PowerService service;
    PowerInfo info{};
    ASSERT_TRUE(wait_info(
        service.get(), [](const PowerInfo& i) { return i.voltage_battery > 0; }, &info));
    EXPECT_NEAR(info.voltage_battery, 3700.0f, 2.0f);
    // No current: the blend reaches below the low-current curve's 49.4 %.
    EXPECT_EQ(info.charge, 47);
    model_->set_battery_open_circuit_mv(3800);
    // A tenth of the step per update: between the two after the next one.
    ASSERT_TRUE(wait_info(
        service.get(), [](const PowerInfo& i) { return i.voltage_battery > 3701; }, &info));
    EXPECT_LT(info.voltage_battery, 3795.0f);
}

// 3290 mV is below the 3300 mV edge between normal and low, so start-up gives one BatteryPresent,
// one charge update, and NormalStop immediately followed by LowStart. At 3400 mV the state stays
// low, because leaving low needs more than 3500 mV. At 3600 mV, LowStop comes immediately before
// NormalStart.
TEST_F(PowerServiceTest, EventsComeOnlyWithChangesAndTheStatesKeepTheirHysteresis) {
    model_->set_battery_open_circuit_mv(3290);
    EventRecorder events;
    PowerService service;
    ASSERT_TRUE(events.wait_for(PowerEventBatteryLowStart));
    std::vector<PowerEventType> seen = events.take();
    auto normal_stop = std::find(seen.begin(), seen.end(), PowerEventBatteryNormalStop);
    auto low_start = std::find(seen.begin(), seen.end(), PowerEventBatteryLowStart);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), PowerEventBatteryPresent), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), PowerEventChargeAmountUpdate), 1);
    ASSERT_NE(normal_stop, seen.end());
    EXPECT_EQ(normal_stop + 1, low_start);

    // Steady readings publish nothing; 3400 mV stays low.
    model_->set_battery_open_circuit_mv(3400);
    PowerInfo info{};
    ASSERT_TRUE(wait_info(
        service.get(), [](const PowerInfo& i) { return i.voltage_battery > 3395; }, &info));
    seen = events.take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), PowerEventBatteryLowStop), 0);
    EXPECT_GE(std::count(seen.begin(), seen.end(), PowerEventChargeAmountUpdate), 1);

    model_->set_battery_open_circuit_mv(3600);
    ASSERT_TRUE(events.wait_for(PowerEventBatteryNormalStart));
    seen = events.take();
    auto low_stop = std::find(seen.begin(), seen.end(), PowerEventBatteryLowStop);
    ASSERT_NE(low_stop, seen.end());
    EXPECT_EQ(*(low_stop + 1), PowerEventBatteryNormalStart);
}

// The connection is checked only after its event arrives, and charging is judged from later
// readings: is_charging together with a positive battery current.
TEST_F(PowerServiceTest, PluggingInReachesTheServiceThroughTheChargersInterrupt) {
    EventRecorder events;
    PowerService service;
    EXPECT_FALSE(power_is_usb_connected(service.get()));
    plug(sim::UsbSourceKind::TypeC1500);
    ASSERT_TRUE(events.wait_for(PowerEventUsbConnectionStateUpdate));
    EXPECT_TRUE(power_is_usb_connected(service.get()));
    // The input current limit is written again on the plug.
    EXPECT_EQ(model_->state().input_current_limit_ma, 500u);
    PowerInfo info{};
    ASSERT_TRUE(wait_info(
        service.get(), [](const PowerInfo& i) { return i.is_charging; }, &info));
    EXPECT_GT(info.current_battery, 0);
}

// Each contract update is visible at once, both in the PD information and in the charger's input
// limit, because the queued update is handled before the following call. The last case's 3000 mA
// shows up in charge_ilim_usb only after a later reading.
TEST_F(PowerServiceTest, TheInputCurrentFollowsTheUsbContract) {
    PowerService service;
    struct Case {
        uint32_t voltage;
        uint32_t current;
    };
    for(Case c : {Case{5000, 1500}, Case{9000, 2000}, Case{5000, 500}, Case{5000, 3000}}) {
        power_on_usb_pd_update(service.get(), c.voltage, c.current);
        PowerPdInfo pd{};
        power_get_pd_info(service.get(), &pd);  // after the update: the queue keeps order
        EXPECT_EQ(pd.voltage_set, c.voltage);
        EXPECT_EQ(pd.current_max, c.current);
        EXPECT_EQ(model_->state().input_current_limit_ma, c.current) << c.current;
    }
    PowerInfo info{};
    ASSERT_TRUE(wait_info(
        service.get(), [](const PowerInfo& i) { return i.charge_ilim_usb == 3000; }, &info));
}

// Charging past pre-charge starts Power Delivery; the charger's first
// contract at 5 V, then 9 V since it offers two, each setting the charger's
// input current limit.
TEST_F(PowerServiceTest, APowerDeliveryChargerEndsAtNineVoltsAndItsCurrent) {
    // The test first waits for the source to reach 9 V, then polls until the service agrees. The
    // log must show the 5 V mode before the 9 V one, and it must list capability 2, which matches
    // cap_number and cap_id.
    model_->set_battery_open_circuit_mv(3700);
    test::LogCapture log;
    PowerService service;
    plug(sim::UsbSourceKind::Pd);
    ASSERT_TRUE(sim::usb_source_wait_for(
        [](const sim::UsbSourceState& s) { return s.voltage_mv == 9000; }, kPatience));
    PowerPdInfo pd{};
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    do {
        power_get_pd_info(service.get(), &pd);
    } while(pd.voltage_set != 9000 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(pd.voltage_set, 9000u);
    EXPECT_EQ(pd.current_max, 2000u);
    EXPECT_EQ(pd.cap_number, 2);
    EXPECT_EQ(pd.cap_id, 2);
    EXPECT_EQ(pd.cc_line, 1);
    EXPECT_EQ(model_->state().input_current_limit_ma, 2000u);
    std::string text = log.text();
    size_t five = text.find("USB PD Mode: 5.000V 3.000A");
    size_t nine = text.find("USB PD Mode: 9.000V 2.000A");
    EXPECT_NE(five, std::string::npos) << text;
    EXPECT_NE(nine, std::string::npos) << text;
    EXPECT_LT(five, nine);
    EXPECT_NE(text.find("[2] fixed 9.000V 2.000A"), std::string::npos);
}

// While USB is connected, power_off is refused: the hook is not called and the model stays
// powered. After the unplug has been seen, the same call is accepted and the hook count becomes 1.
TEST_F(PowerServiceTest, PowerOffIsRefusedWhileUsbIsConnected) {
    PowerService service;
    plug(sim::UsbSourceKind::Usb);
    PowerInfo info{};
    ASSERT_TRUE(wait_info(
        service.get(), [&](const PowerInfo&) { return power_is_usb_connected(service.get()); },
        &info));
    EXPECT_FALSE(power_off(service.get()));
    EXPECT_EQ(power_offs_, 0);
    EXPECT_FALSE(model_->state().powered_off);
    plug(sim::UsbSourceKind::None);
    ASSERT_TRUE(wait_info(
        service.get(), [&](const PowerInfo&) { return !power_is_usb_connected(service.get()); },
        &info));
    EXPECT_TRUE(power_off(service.get()));
    power_get_info(service.get(), &info);  // the off went first
    EXPECT_EQ(power_offs_, 1);
}

// Enabling, disabling and the charge current reach the model before each call returns.
// charge_ilim_battery in the service's information shows the 800 mA only after a later reading.
TEST_F(PowerServiceTest, ChargingAndItsCurrentAreSetOnTheCharger) {
    PowerService service;
    power_charge_enable(service.get(), false);
    EXPECT_FALSE(model_->state().charge_enabled);
    power_set_charge_current(service.get(), 800);
    EXPECT_EQ(model_->state().charge_current_limit_ma, 800u);
    power_charge_enable(service.get(), true);
    EXPECT_TRUE(model_->state().charge_enabled);
    PowerInfo info{};
    ASSERT_TRUE(wait_info(
        service.get(), [](const PowerInfo& i) { return i.charge_ilim_battery == 800; }, &info));
    EXPECT_TRUE(info.charge_enabled);
}

// While the charger is missing, the 2900 mV change goes unseen. After the first failure is logged,
// 200 ms is about ten more updates, and in that time the values stay as they were, no events are
// published and the failure is logged only once. When the charger answers again, 2900 mV is below
// 3100 and gives CriticalStart.
TEST_F(PowerServiceTest, AChargerThatStopsAnsweringLeavesTheLastValuesAndNoEvents) {
    model_->set_battery_open_circuit_mv(3700);
    test::LogCapture log;
    EventRecorder events;
    PowerService service;
    PowerInfo before{};
    ASSERT_TRUE(wait_info(
        service.get(), [](const PowerInfo& i) { return i.charge > 0; }, &before));
    model_->set_missing(true);
    model_->set_battery_open_circuit_mv(2900);  // unseen while it is missing
    events.take();
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while(log.text().find("Charger read failed") == std::string::npos &&
          std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(200ms);  // ten more updates
    PowerInfo during{};
    power_get_info(service.get(), &during);
    EXPECT_EQ(during.charge, before.charge);
    EXPECT_EQ(during.voltage_battery, before.voltage_battery);
    EXPECT_TRUE(events.take().empty());
    std::string text = log.text();
    size_t first = text.find("Charger read failed");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("Charger read failed", first + 1), std::string::npos);  // once
    model_->set_missing(false);
    ASSERT_TRUE(events.wait_for(PowerEventBatteryCriticalStart));
}

// A charger that is missing at start-up is set up once it answers: the ready message is logged,
// the ADC is enabled and the reading is near 3700. No low or critical event may fire, so nothing
// read while the charger was absent counts as a battery voltage.
TEST_F(PowerServiceTest, AChargerAbsentAtStartIsSetUpOnceItAnswers) {
    model_->set_battery_open_circuit_mv(3700);
    model_->set_missing(true);
    test::LogCapture log;
    EventRecorder events;
    PowerService service;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while(log.text().find("Charger is absent") == std::string::npos &&
          std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    model_->set_missing(false);
    PowerInfo info{};
    ASSERT_TRUE(wait_info(
        service.get(), [](const PowerInfo& i) { return i.voltage_battery > 0; }, &info));
    EXPECT_NE(log.text().find("Charger is ready"), std::string::npos);
    EXPECT_TRUE(model_->state().adc_enabled);
    EXPECT_NEAR(info.voltage_battery, 3700.0f, 2.0f);
    std::vector<PowerEventType> seen = events.take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), PowerEventBatteryCriticalStart), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), PowerEventBatteryLowStart), 0);
}

// The command with its output collected.
std::string run_command(const char* args) {
    // The output callback appends each piece of text to out through the context pointer, and the
    // second callback always returns true.
    std::string out;
    CliIo io{[](const char* text, void* context) { *static_cast<std::string*>(context) += text; },
             [](void*) { return true; }, &out};
    power_cli_command(&io, args, nullptr);
    return out;
}

// The voltage is set after the service starts, so the test waits for a reading before checking the
// info lines, which must match exactly, padding included.
TEST_F(PowerServiceTest, TheCommandPrintsInformationAndChecksItsArguments) {
    PowerService service;
    model_->set_battery_open_circuit_mv(3700);
    PowerInfo info{};
    ASSERT_TRUE(wait_info(
        service.get(), [](const PowerInfo& i) { return i.charge > 0; }, &info));

    std::string text = run_command("info");
    EXPECT_NE(text.find("state                         : discharging\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("BAT.level                     : 47%\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("charger.fault.THERM_SHUT      : 0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("USB.current_limit             : 500 mA\r\n"), std::string::npos);

    struct Case {
        const char* args;
        const char* usage;  // empty: accepted
    };
    const Case cases[] = {
        {"", "Usage:\r\npower <cmd> <args>\r\nCmd list:\r\n"},
        {"bogus", "\tpd_set\t - Request USB PD profile\r\n"},
        {"ch_current 0", "Usage: power ch_current <ma>\r\n"},
        {"ch_current 1501", "Usage: power ch_current <ma>\r\n"},
        {"ch_current 12x", "Usage: power ch_current <ma>\r\n"},
        {"ch_current 1500", ""},
        {"ch 2", "Usage: power ch <1|0>\r\n"},
        {"ch 1", ""},
        {"pd_set 0", "Usage: power ch_set <mv>\r\n"},
        {"pd_set 20001", "Usage: power ch_set <mv>\r\n"},
        {"pd_set 9000", ""},
        {"reboot later", "Usage: power reboot <sw|hw|u5|917>\r\n"},
        {"boot", "Usage: power boot <u5|917>\r\n"},
    };
    for(const Case& c : cases) {
        std::string out = run_command(c.args);
        // An empty usage means the command is accepted and prints nothing.
        if(*c.usage == '\0') {
            EXPECT_EQ(out, "") << c.args;
        } else {
            EXPECT_NE(out.find(c.usage), std::string::npos) << c.args << ": " << out;
        }
    }
    // The 1500 mA comes from the accepted "ch_current 1500" case in the table.
    EXPECT_EQ(model_->state().charge_current_limit_ma, 1500u);
    EXPECT_NE(run_command("pd_info").find("PD.capabilities_number        : 0\r\n"),
              std::string::npos);
}

// For each mode, the listener on the reset pin records every drive together with the boot-select
// pin's level at that moment. At least two drives are expected, and the reset drive must carry the
// boot-loader select only in DFU mode.
TEST_F(PowerServiceTest, RebootingTheCoprocessorPulsesItsLines) {
    PowerService service;
    struct Case {
        PowerRebootMode mode;
        bool boot_select_low;
    };
    for(Case c : {Case{PowerRebootNormal917, false}, Case{PowerRebootDfu917, true}}) {
        std::vector<std::string> drives;
        std::mutex lock;
        host::gpio_set_drive_listener(&gpio_917_rst, [&](host::GpioDrive d) {
            std::lock_guard guard(lock);
            bool select_low = host::gpio_drive(&gpio_917_swo) == host::GpioDrive::Low;
            drives.push_back(std::string(d == host::GpioDrive::Low ? "reset" : "run") +
                             (select_low ? " boot-loader" : ""));
        });
        power_reboot(service.get(), c.mode);
        host::gpio_set_drive_listener(&gpio_917_rst, {});
        // The listener may run on another thread, so drives is read under the same lock it writes
        // with.
        std::lock_guard guard(lock);
        ASSERT_GE(drives.size(), 2u);
        std::string expected_reset = c.boot_select_low ? "reset boot-loader" : "reset";
        EXPECT_NE(std::find(drives.begin(), drives.end(), expected_reset), drives.end());
    }
}

using PowerServiceDeathTest = PowerServiceTest;

// A hardware reboot must end the process with output containing "Should never happen".
TEST_F(PowerServiceDeathTest, AHardwareRebootThatLeavesThePowerOnIsFatal) {
    EXPECT_CRASH(
        {
            PowerService service;
            power_reboot(service.get(), PowerRebootHardware);
        },
        "Should never happen");
}

// Rebooting into the system boot loader must end the process with exit code 3.
TEST_F(PowerServiceDeathTest, TheSystemBootLoaderEndsTheBoard) {
    EXPECT_EXIT(
        {
            PowerService service;
            power_reboot(service.get(), PowerRebootDfuU5);
        },
        testing::ExitedWithCode(3), "");
}

// 5001 mA is outside the charger's range, so the call must fail the service's argument check
// instead of being clamped.
TEST_F(PowerServiceDeathTest, AChargeCurrentAboveTheChargersRangeIsACallerError) {
    EXPECT_CRASH(
        {
            PowerService service;
            power_set_charge_current(service.get(), 5001);
        },
        "tovi_check failed");
}

}  // namespace
