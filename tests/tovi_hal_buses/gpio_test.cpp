/*
 * Tests the host GPIO model: how a pin's firmware read, line level and drive follow its mode,
 * pull, output latch and an outside driver, and how edges reach interrupt callbacks.
 * drive_from_world changes a line from a separate thread and waits until the board has handled any
 * interrupt raised, so counts can be checked right after. EdgeRecorder captures, from inside the
 * callback, whether it ran in interrupt context, the ISR number and the calling thread. Further
 * tests cover listeners, enabling and disabling callbacks, two ports sharing one interrupt number,
 * invalid modes and pulls, and the table of named pins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host_gpio.h"
#include "host_interrupt.h"
#include "kernel_port.h"
#include "test_runtime.h"
#include "tovi_hal_gpio.h"
#include "tovi_hal_interrupt.h"

namespace {

using host::GpioDrive;

// What a pin callback saw, written in interrupt context.
struct EdgeRecorder {
    // Atomics because the callback writes them on the board's thread while the test thread reads
    // them.
    std::atomic<int> calls{0};
    // Starts true and is only ever cleared, so one call outside interrupt context is enough to
    // fail the check.
    std::atomic<bool> always_in_interrupt{true};
    // -1 until the first call records a real number.
    std::atomic<int32_t> isr_number{-1};
    std::atomic<std::thread::id> thread{};

    static void on_edge(void* context) {
        auto* self = static_cast<EdgeRecorder*>(context);
        // One call outside interrupt context clears the flag, and it stays cleared.
        if(!port_in_isr()) self->always_in_interrupt = false;
        self->isr_number = port_isr_number();
        self->thread = std::this_thread::get_id();
        self->calls++;
    }
};

// Drives a pin from a thread of the world outside the processor and waits
// until the board has handled what it raised.
void drive_from_world(const GpioPin* pin, bool level) {
    // The thread is joined at once, so the call returns only after the board has handled the
    // change.
    std::thread([pin, level] {
        host::gpio_drive_from_outside(pin, level);
        host::gpio_wait_interrupts();
    }).join();
}

class Gpio : public testing::Test {
protected:
    void SetUp() override { host::gpio_reset(); }
    void TearDown() override { host::gpio_reset(); }
};

// latch is written before init; outside, when set, is driven after init. read is what the firmware
// sees, line is the level on the wire, and drive is what the processor puts on it.
struct LevelCase {
    const char* name;
    GpioMode mode;
    GpioPull pull;
    bool latch;
    std::optional<bool> outside;
    bool read;
    bool line;
    GpioDrive drive;
};

class GpioLevel : public Gpio, public testing::WithParamInterface<LevelCase> {};

}  // namespace

TEST_P(GpioLevel, FollowsModePullLatchAndOutsideDriver) {
    const LevelCase& c = GetParam();
    const GpioPin* pin = &gpio_back_display_fr;
    // Written before init, so the latch is already in place when the mode takes effect.
    tovi_hal_gpio_write(pin, c.latch);
    tovi_hal_gpio_init(pin, c.mode, c.pull, GpioSpeedLow);
    if(c.outside) host::gpio_drive_from_outside(pin, *c.outside);
    EXPECT_EQ(tovi_hal_gpio_read(pin), c.read);
    EXPECT_EQ(host::gpio_level(pin), c.line);
    EXPECT_EQ(host::gpio_drive(pin), c.drive);
}

// An open-drain latch of 0 drives Low over any outside level. A latch of 1 releases the line, so
// the drive becomes the pull and an outside low wins. Analog reads 0 even with the line held high
// from outside. Push-pull drives the latch whatever the pull or the outside does.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    GpioLevel,
    testing::Values(LevelCase{"InputRisesWithThePullUp",
                              GpioModeInput,
                              GpioPullUp,
                              false,
                              {},
                              true,
                              true,
                              GpioDrive::PullUp},
                    LevelCase{"InputFallsWithThePullDown",
                              GpioModeInput,
                              GpioPullDown,
                              true,
                              {},
                              false,
                              false,
                              GpioDrive::PullDown},
                    LevelCase{"InputFollowsTheOutsideOverThePull", GpioModeInput, GpioPullUp, false,
                              false, false, false, GpioDrive::PullUp},
                    LevelCase{"InputWithoutPullFollowsTheOutside", GpioModeInput, GpioPullNo, false,
                              true, true, true, GpioDrive::None},
                    LevelCase{"InterruptPinReadsLikeAnInput",
                              GpioModeInterruptRise,
                              GpioPullDown,
                              false,
                              {},
                              false,
                              false,
                              GpioDrive::PullDown},
                    LevelCase{"AnalogReadsLowWhateverTheLine", GpioModeAnalog, GpioPullNo, false,
                              true, false, true, GpioDrive::None},
                    LevelCase{"PushPullHighWinsOverTheOutside", GpioModeOutputPushPull, GpioPullNo,
                              true, false, true, true, GpioDrive::High},
                    LevelCase{"PushPullLowWinsOverTheOutside", GpioModeOutputPushPull, GpioPullUp,
                              false, true, false, false, GpioDrive::Low},
                    LevelCase{"OpenDrainLowWinsOverTheOutside", GpioModeOutputOpenDrain, GpioPullUp,
                              false, true, false, false, GpioDrive::Low},
                    LevelCase{"OpenDrainReleasedRisesWithThePullUp",
                              GpioModeOutputOpenDrain,
                              GpioPullUp,
                              true,
                              {},
                              true,
                              true,
                              GpioDrive::PullUp},
                    LevelCase{"OpenDrainReleasedIsPulledLowFromOutside", GpioModeOutputOpenDrain,
                              GpioPullUp, true, false, false, false, GpioDrive::PullUp},
                    LevelCase{"OpenDrainReleasedWithoutPullFollowsTheOutside",
                              GpioModeOutputOpenDrain, GpioPullNo, true, true, true, true,
                              GpioDrive::None}),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST_F(Gpio, OpenDrainHighLetsThePullOrTheOutsideDecide) {
    const GpioPin* pin = &gpio_front_display_power_en;
    std::vector<GpioDrive> drives;
    // Records each drive the processor puts on the pin, in order.
    host::gpio_set_drive_listener(pin, [&drives](GpioDrive drive) { drives.push_back(drive); });

    tovi_hal_gpio_write(pin, true);
    // A latch of 1 in open drain releases the line, so the first drive recorded is the pull-up.
    tovi_hal_gpio_init(pin, GpioModeOutputOpenDrain, GpioPullUp, GpioSpeedLow);
    EXPECT_TRUE(tovi_hal_gpio_read(pin));
    // Another device on the line pulls it low, then lets go.
    host::gpio_drive_from_outside(pin, false);
    EXPECT_FALSE(tovi_hal_gpio_read(pin));
    // Once the outside lets go, the pull-up decides the level again.
    host::gpio_release_from_outside(pin);
    EXPECT_TRUE(tovi_hal_gpio_read(pin));
    // Records Low; writing 1 next releases it to PullUp, and Analog turns the drive to None, which
    // makes four drives in all.
    tovi_hal_gpio_write(pin, false);
    EXPECT_FALSE(tovi_hal_gpio_read(pin));
    tovi_hal_gpio_write(pin, true);
    tovi_hal_gpio_init_simple(pin, GpioModeAnalog);

    // Only the processor's own changes reach the listener.
    EXPECT_EQ(drives, (std::vector<GpioDrive>{GpioDrive::PullUp, GpioDrive::Low, GpioDrive::PullUp,
                                              GpioDrive::None}));
}

TEST_F(Gpio, WritesToAnInputWaitUntilItBecomesAnOutput) {
    const GpioPin* pin = &gpio_917_rst;
    tovi_hal_gpio_init(pin, GpioModeInput, GpioPullDown, GpioSpeedLow);
    // The write only latches: the input keeps reading low through its pull-down until init makes
    // it an output.
    tovi_hal_gpio_write(pin, true);
    EXPECT_FALSE(tovi_hal_gpio_read(pin));
    tovi_hal_gpio_init_simple(pin, GpioModeOutputPushPull);
    EXPECT_TRUE(tovi_hal_gpio_read(pin));
}

struct EdgeCase {
    const char* name;
    GpioMode mode;
    GpioPull pull;  // sets the level before the first drive
    int expected_calls;
};

class GpioEdge : public Gpio, public testing::WithParamInterface<EdgeCase> {};

TEST_P(GpioEdge, ArrivesInInterruptContextOnTheBoardsThread) {
    const EdgeCase& c = GetParam();
    const GpioPin* pin = &gpio_bq25798_irq;
    EdgeRecorder recorder;
    tovi_hal_gpio_init(pin, c.mode, c.pull, GpioSpeedLow);
    tovi_hal_gpio_add_int_callback(pin, EdgeRecorder::on_edge, &recorder);

    // The first level is the one the pull gives, so each drive flips the line. With a pull-down
    // the levels go up, down, up: two rises and one fall, so rise-only counts 2 and both-edges
    // counts 3. A pull-up gives down, up, down, so fall-only counts 2.
    bool start = c.pull == GpioPullUp;
    for(bool level : {!start, start, !start})
        drive_from_world(pin, level);

    EXPECT_EQ(recorder.calls, c.expected_calls);
    EXPECT_TRUE(recorder.always_in_interrupt);
    EXPECT_EQ(recorder.isr_number, host::interrupt_pin_line_exception_number(6));
    EXPECT_STREQ(tovi_hal_interrupt_get_name(static_cast<uint32_t>(recorder.isr_number.load())),
                 "EXTI6");
    // The callback ran on the board's thread, not on the test's own.
    EXPECT_NE(recorder.thread.load(), std::this_thread::get_id());
    // Removed before recorder, a local, goes out of scope.
    tovi_hal_gpio_remove_int_callback(pin);
}

INSTANTIATE_TEST_SUITE_P(
    Modes,
    GpioEdge,
    testing::Values(EdgeCase{"RiseTwiceOnUpDownUp", GpioModeInterruptRise, GpioPullDown, 2},
                    EdgeCase{"FallTwiceOnDownUpDown", GpioModeInterruptFall, GpioPullUp, 2},
                    EdgeCase{"BothEdgesThreeTimes", GpioModeInterruptRiseFall, GpioPullDown, 3}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST_F(Gpio, OnlyThePinWithTheEdgeIsCalled) {
    EdgeRecorder line0;
    EdgeRecorder line6;
    tovi_hal_gpio_init(&gpio_917_irq, GpioModeInterruptRise, GpioPullDown, GpioSpeedLow);
    tovi_hal_gpio_init(&gpio_bq25798_irq, GpioModeInterruptRise, GpioPullDown, GpioSpeedLow);
    tovi_hal_gpio_add_int_callback(&gpio_917_irq, EdgeRecorder::on_edge, &line0);
    tovi_hal_gpio_add_int_callback(&gpio_bq25798_irq, EdgeRecorder::on_edge, &line6);

    drive_from_world(&gpio_917_irq, true);
    // Same number, other port, not in an interrupt mode: not on the line.
    tovi_hal_gpio_init(&gpio_back_display_vcc_en, GpioModeInput, GpioPullDown, GpioSpeedLow);
    drive_from_world(&gpio_back_display_vcc_en, true);

    EXPECT_EQ(line0.calls, 1);
    EXPECT_EQ(line6.calls, 0);
    EXPECT_STREQ(tovi_hal_interrupt_get_name(static_cast<uint32_t>(line0.isr_number.load())),
                 "EXTI0");
    tovi_hal_gpio_remove_int_callback(&gpio_917_irq);
    tovi_hal_gpio_remove_int_callback(&gpio_bq25798_irq);
}

TEST_F(Gpio, EdgesArriveOnlyWhileEnabled) {
    const GpioPin* pin = &gpio_917_irq;
    EdgeRecorder recorder;
    tovi_hal_gpio_init(pin, GpioModeInterruptRiseFall, GpioPullDown, GpioSpeedLow);
    tovi_hal_gpio_add_int_callback(pin, EdgeRecorder::on_edge, &recorder);

    // Disabling keeps the callback registered but stops delivery.
    tovi_hal_gpio_disable_int_callback(pin);
    drive_from_world(pin, true);
    EXPECT_EQ(recorder.calls, 0);

    tovi_hal_gpio_enable_int_callback(pin);
    drive_from_world(pin, false);
    // Only the fall is counted: the rise made while disabled was not delivered later.
    EXPECT_EQ(recorder.calls, 1);

    tovi_hal_gpio_remove_int_callback(pin);
    // After removal, edges call nothing.
    drive_from_world(pin, true);
    EXPECT_EQ(recorder.calls, 1);
}

TEST_F(Gpio, AnEdgeTheFirmwareCausesRunsOnTheBoardsThreadToo) {
    const GpioPin* pin = &gpio_917_irq;
    EdgeRecorder recorder;
    tovi_hal_gpio_init(pin, GpioModeInterruptRiseFall, GpioPullDown, GpioSpeedLow);
    tovi_hal_gpio_add_int_callback(pin, EdgeRecorder::on_edge, &recorder);
    // The pull flips the floating line.
    tovi_hal_gpio_init(pin, GpioModeInterruptRiseFall, GpioPullUp, GpioSpeedLow);
    // The callback runs on the board's thread, so the test waits for it before counting.
    host::gpio_wait_interrupts();
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_NE(recorder.thread.load(), std::this_thread::get_id());
    tovi_hal_gpio_remove_int_callback(pin);
}

TEST_F(Gpio, ARemovedNumberCanBeTakenByAnotherPort) {
    EdgeRecorder recorder;
    tovi_hal_gpio_add_int_callback(&gpio_917_irq, EdgeRecorder::on_edge, &recorder);
    tovi_hal_gpio_remove_int_callback(&gpio_917_irq);
    // Succeeds without a crash because the removal freed the number.
    tovi_hal_gpio_add_int_callback(&gpio_back_display_vcc_en, EdgeRecorder::on_edge, &recorder);
    tovi_hal_gpio_remove_int_callback(&gpio_back_display_vcc_en);
}

namespace {
void noop_edge(void*) {}
}  // namespace

// gpio_917_irq and gpio_back_display_vcc_en share one interrupt number on different ports, so the
// second add fails its check.
TEST_F(Gpio, AddingToANumberInUseStopsTheSystem) {
    EXPECT_CRASH(
        {
            tovi_hal_gpio_add_int_callback(&gpio_917_irq, noop_edge, nullptr);
            tovi_hal_gpio_add_int_callback(&gpio_back_display_vcc_en, noop_edge, nullptr);
        },
        "tovi_check failed");
}

// The number belongs to gpio_917_irq's port, so disabling through the other port fails its check.
TEST_F(Gpio, ChangingAnotherPortsCallbackStopsTheSystem) {
    EXPECT_CRASH(
        {
            tovi_hal_gpio_add_int_callback(&gpio_917_irq, noop_edge, nullptr);
            tovi_hal_gpio_disable_int_callback(&gpio_back_display_vcc_en);
        },
        "tovi_check failed");
}

TEST_F(Gpio, AnInvalidModeStopsTheSystem) {
    // 12 is outside GpioMode.
    EXPECT_CRASH(
        tovi_hal_gpio_init(&gpio_917_irq, static_cast<GpioMode>(12), GpioPullNo, GpioSpeedLow),
        "Incorrect GpioMode");
}

TEST_F(Gpio, AnInvalidPullStopsTheSystem) {
    // 3 is outside GpioPull.
    EXPECT_CRASH(
        tovi_hal_gpio_init(&gpio_917_irq, GpioModeInput, static_cast<GpioPull>(3), GpioSpeedLow),
        "Incorrect GpioPull");
}

TEST_F(Gpio, NamedPinsAreTheBoardsTable) {
    auto pins = host::gpio_named_pins();
    // The table has 42 pins, and its first and last entries are checked by name and label. Lookup
    // by name returns the pin or nullptr.
    ASSERT_EQ(pins.size(), 42u);
    EXPECT_STREQ(pins.front().name, "gpio_audio_en");
    EXPECT_EQ(host::gpio_pin_label(pins.front().pin), "H3");
    EXPECT_STREQ(pins.back().name, "gpio_log_usart_rx");
    EXPECT_EQ(host::gpio_pin_label(pins.back().pin), "C2");
    EXPECT_EQ(host::gpio_find_named_pin("gpio_917_rst"), &gpio_917_rst);
    EXPECT_EQ(host::gpio_find_named_pin("gpio_nothing"), nullptr);
}
