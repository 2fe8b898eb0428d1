// The charger model: its charging and battery physics on a clock the test
// moves, the ADC's freeze, its interrupt line and its ship FET.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "charger_board.h"
#include "charger_fixture.h"
#include "host_gpio.h"
#include "test_runtime.h"
#include "tovi_hal_gpio.h"
#include "usb_supply.h"

namespace {

using State = sim::Bq25798Model::ChargeState;

// Base fixture for the model-only tests. It builds on the shared charger fixture, so each test
// gets a fresh model whose clock moves only through pass(), and whose hooks are counted in
// interrupts_, power_offs_ and power_resets_.
class Bq25798Model : public test::ChargerTest {
protected:
    // Reads a register pair from a single state() snapshot, so both halves come from the same
    // moment. The byte at reg is the high byte and reg + 1 is the low byte: 0x0E then 0x74 gives
    // 0x0E74, which is 3700.
    uint16_t adc(uint8_t reg) {
        sim::Bq25798Model::State state = model_->state();
        return static_cast<uint16_t>(state.registers[reg] << 8 | state.registers[reg + 1]);
    }
};

// One row of the physics table. It holds the set-up (USB and the supply's current, an optional
// input limit, charging on or off, the starting level and the load), how long the clock runs, what
// is expected at once, and what is expected at the end. A positive battery current means charging
// and a negative one means draining.
struct PhysicsCase {
    const char* name;
    bool usb;
    uint32_t supply_ma;
    uint16_t input_limit_ma;  // 0: the default, 3000
    bool charge_enabled;
    double level_percent;
    uint32_t load_ma;
    uint64_t duration_us;
    State state;
    double battery_ma;  // at the start
    State end_state;
    double end_level_percent;
};

// Joins the fixture with gtest's parameter interface, so each PhysicsCase runs as its own test,
// named by the lambda at the end of the instantiation.
class Bq25798ModelPhysics : public Bq25798Model, public testing::WithParamInterface<PhysicsCase> {};

}  // namespace

// Every setting is written before the plug. That way the first state() after plugging already
// reflects the limits, and only then does the clock run for the case's duration.
TEST_P(Bq25798ModelPhysics, ChargesAndDrainsTheBattery) {
    const PhysicsCase& c = GetParam();
    poke16(0x03, 150);  // 1500 mA
    // The input limit goes in as tens of mA: 500 mA is written as 50. A limit of 0 skips the write
    // and leaves the model's default.
    if(c.input_limit_ma) poke16(0x06, c.input_limit_ma / 10);
    if(!c.charge_enabled) poke(0x0F, 0x82);
    model_->set_battery_level_percent(c.level_percent);
    model_->set_load_ma(c.load_ma);
    // Without USB the fresh model has no supply at all, so the load can only come from the
    // battery.
    if(c.usb) plug(5000, c.supply_ma);

    sim::Bq25798Model::State start = model_->state();
    EXPECT_EQ(start.charge_state, c.state);
    // Checked before any time passes, within 1 mA, so it shows how the limits were combined rather
    // than the effect of integration.
    EXPECT_NEAR(start.battery_current_ma, c.battery_ma, 1);

    pass(c.duration_us);
    sim::Bq25798Model::State end = model_->state();
    EXPECT_EQ(end.charge_state, c.end_state);
    // The level is integrated over the whole duration and must land within 0.05 percentage points
    // of the expected end.
    EXPECT_NEAR(end.battery_level_percent, c.end_level_percent, 0.05);
}

// Open-circuit voltages: 3462 mV at 30 %, 3707 mV at 50 %, 4177.2 mV at 99 %.
// What the input gives at the battery: limit × 5000 mV × 0.9 / OCV.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Bq25798ModelPhysics,
    testing::Values(
        // 1500 mA for 10 minutes: 250 mAh of 2000.
        PhysicsCase{"FastChargeAtTheChargeCurrentLimit", true, 3000, 0, true, 30, 100,
                    10 * test::kMinuteUs, State::Fast, 1500, State::Fast, 42.5},
        // 500 mA in gives 650 mA at the battery, 100 of them to the load.
        PhysicsCase{"TheInputCurrentLimitClampsTheCharge", true, 3000, 500, true, 30, 100,
                    test::kMinuteUs, State::Fast, 550, State::Fast, 30.46},
        PhysicsCase{"TheSuppliesCurrentClampsTheCharge", true, 500, 0, true, 30, 100,
                    test::kMinuteUs, State::Fast, 550, State::Fast, 30.46},
        // 400 mA for half an hour: 200 mAh.
        PhysicsCase{"WithoutUsbTheLoadDrainsTheBattery", false, 0, 0, true, 50, 400,
                    30 * test::kMinuteUs, State::NotCharging, -400, State::NotCharging, 40},
        PhysicsCase{"ChargingDisabledLeavesTheBatteryAlone", true, 3000, 0, false, 50, 100,
                    test::kHourUs, State::NotCharging, 0, State::NotCharging, 50},
        // 100 mA in gives 121 mA; the battery makes up the rest of 500.
        PhysicsCase{"ALoadAboveTheInputDrawsTheRestFromTheBattery", true, 3000, 100, true, 50, 500,
                    6 * test::kMinuteUs, State::Fast, -378.6, State::Fast, 48.11},
        // Below 71.4 % of 4200 mV: the default 120 mA.
        PhysicsCase{"AnEmptyBatteryPreCharges", true, 3000, 0, true, 2, 100, test::kMinuteUs,
                    State::PreCharge, 120, State::PreCharge, 2.1},
        // Holding 4200 mV takes (4200 - 4177.2) / 0.1 Ω = 228 mA, ending
        // below the 200 mA termination current.
        PhysicsCase{"NearFullItTapersAndTerminates", true, 3000, 0, true, 99, 100, test::kHourUs,
                    State::Taper, 228, State::Done, 99.12}),
    [](const testing::TestParamInfo<PhysicsCase>& info) { return std::string(info.param.name); });

// At 99 % with the default 3000 mA plug, one hour reaches Done, as the NearFull case also shows.
// After that the battery current is exactly 0 and the load is met from the input, so a second hour
// must leave the level bit for bit the same.
TEST_F(Bq25798Model, AfterTerminationTheBatteryRestsAndTheLoadComesFromUsb) {
    model_->set_battery_level_percent(99);
    plug();
    pass(test::kHourUs);
    sim::Bq25798Model::State done = model_->state();
    ASSERT_EQ(done.charge_state, State::Done);
    EXPECT_EQ(done.battery_current_ma, 0);
    EXPECT_GT(done.input_current_ma, 0);
    pass(test::kHourUs);
    EXPECT_DOUBLE_EQ(model_->state().battery_level_percent, done.battery_level_percent);
}

// With a 1000 mA load and no USB, the battery drains during the 30 minutes. Writing 0x80 to 0x2E
// starts conversions and 0x00 stops them. While stopped, the 0x3B pair keeps its last converted
// value even though the battery drained, and re-enabling converts afresh to a lower value.
TEST_F(Bq25798Model, TheAdcConvertsOnlyWhileEnabled) {
    model_->set_load_ma(1000);
    EXPECT_EQ(adc(0x3B), 0);  // off after power-on
    poke(0x2E, 0x80);
    uint16_t first = adc(0x3B);
    EXPECT_GT(first, 3000);

    poke(0x2E, 0x00);
    pass(30 * test::kMinuteUs);
    EXPECT_EQ(adc(0x3B), first);
    // Read as a signed 16-bit value, the 0x33 pair holds -1000, matching the 1000 mA load drawn
    // from the battery.
    EXPECT_EQ(static_cast<int16_t>(adc(0x33)), -1000);

    poke(0x2E, 0x80);
    EXPECT_LT(adc(0x3B), first);
}

// Setting the open-circuit voltage moves the level along the same curve the physics table uses:
// 3707 mV gives 50 %, 4200 mV gives 100 % and 2600 mV gives 0 %.
TEST_F(Bq25798Model, TheBatteryVoltageSetsTheChargeOnTheCurve) {
    model_->set_battery_open_circuit_mv(3707);
    EXPECT_NEAR(model_->state().battery_level_percent, 50, 0.01);
    model_->set_battery_open_circuit_mv(4200);
    EXPECT_NEAR(model_->state().battery_level_percent, 100, 0.01);
    model_->set_battery_open_circuit_mv(2600);
    EXPECT_NEAR(model_->state().battery_level_percent, 0, 0.01);
}

// The charge state follows the fault bits with no replug. Fast drops to NotCharging while 0x40 is
// set and returns to Fast once both arguments are cleared.
TEST_F(Bq25798Model, AFaultStopsCharging) {
    plug();
    ASSERT_EQ(model_->state().charge_state, State::Fast);
    model_->set_fault_bits(0x40, 0);  // VBUS over-voltage
    EXPECT_EQ(model_->state().charge_state, State::NotCharging);
    model_->set_fault_bits(0, 0);
    EXPECT_EQ(model_->state().charge_state, State::Fast);
}

// Right after power-on the plug alone gives one pulse. The writes that follow put 0xFE in 0x28 and
// 0xFF in every other mask register, which leaves a single flag able to pulse the line.
TEST_F(Bq25798Model, OnlyUnmaskedFlagsPulseTheInterruptLine) {
    plug();
    EXPECT_EQ(interrupts_, 1);  // nothing masked after power-on
    // The board's masks: only the VBUS-present change.
    for(uint8_t reg = 0x28; reg <= 0x2B; reg++)
        poke(reg, reg == 0x28 ? 0xFE : 0xFF);
    poke(0x2C, 0xFF);
    poke(0x2D, 0xFF);
    // Zeroed once the masks are in place, so only pulses caused by later changes are counted.
    interrupts_ = 0;

    model_->set_fault_bits(0x40, 0);  // charge state changes, fault flags: masked
    model_->set_battery_present(false);
    EXPECT_EQ(interrupts_, 0);
    // Unplugging changes VBUS presence, the one unmasked flag, so exactly one pulse is expected.
    unplug();
    EXPECT_EQ(interrupts_, 1);
}

// A multi-byte write starts at its first byte's register and fills the following registers in
// turn: 0x28, 0x29, 0x2A. The write to 0x1D still succeeds on the bus, because poke asserts it,
// but the status byte keeps its value.
TEST_F(Bq25798Model, RegistersReadBackWhatWasWrittenAndStatusIgnoresWrites) {
    const uint8_t block[] = {0x28, 0x12, 0x34, 0x56};
    ASSERT_TRUE(model_->write(block));
    poke(0x1D, 0x00);  // status: read-only
    sim::Bq25798Model::State state = model_->state();
    EXPECT_EQ(state.registers[0x28], 0x12);
    EXPECT_EQ(state.registers[0x29], 0x34);
    EXPECT_EQ(state.registers[0x2A], 0x56);
    EXPECT_EQ(state.registers[0x1D], 0x01);  // battery present
}

// A stuck register changes only what reads return; writes still reach the stored value. Reading
// 0x00 from 0x0F leaves charge_enabled true, so the model acts on the stored value. Unsticking
// brings back the stored 0xA2.
TEST_F(Bq25798Model, AStuckRegisterReadsItsValueWhileWritesStillReachIt) {
    model_->set_stuck(0x0F, 0x00);
    uint8_t value = 0xFF;
    const uint8_t pointer = 0x0F;
    ASSERT_TRUE(model_->write_read({&pointer, 1}, {&value, 1}));
    EXPECT_EQ(value, 0x00);
    EXPECT_TRUE(model_->state().charge_enabled);
    model_->set_stuck(0x0F, std::nullopt);
    ASSERT_TRUE(model_->write_read({&pointer, 1}, {&value, 1}));
    EXPECT_EQ(value, 0xA2);
}

// With no USB, 0x05 in 0x11 fires the power-off hook once, marks the model powered off and makes
// it refuse bus writes. power_offs_ staying at 1 after the plug shows that waking is not counted
// as another power-off.
TEST_F(Bq25798Model, ShipModeWithoutUsbCutsThePowerAndTheChipStopsAnswering) {
    poke(0x11, 0x05);  // ship mode, no delay
    EXPECT_EQ(power_offs_, 1);
    EXPECT_TRUE(model_->state().powered_off);
    const uint8_t data[] = {0x48};
    EXPECT_FALSE(model_->write(data));
    // Plugging in wakes it.
    plug();
    EXPECT_FALSE(model_->state().powered_off);
    EXPECT_TRUE(model_->write(data));
    EXPECT_EQ(power_offs_, 1);
}

// Even with USB present, 0x47 in 0x11 fires the reset hook exactly once, and the register then
// reads 0x41. No power-off is counted.
TEST_F(Bq25798Model, SystemPowerResetCyclesThePowerEvenWithUsb) {
    plug();
    poke(0x11, 0x47);
    EXPECT_EQ(power_resets_, 1);
    EXPECT_EQ(model_->state().registers[0x11], 0x41);  // the action is done
    EXPECT_EQ(power_offs_, 0);
}

namespace {

// Fixture for the charger as the board wires it, reached through the GPIO and I2C HAL rather than
// a bare model. TearDown detaches the charger before clearing the supply and the GPIO, so every
// test starts without a charger.
class ChargerOnTheBoard : public testing::Test {
protected:
    static void SetUpTestSuite() { tovi_hal_i2c_init_early(); }
    void SetUp() override {
        host::gpio_reset();
        sim::usb_supply_set({});
    }
    void TearDown() override {
        sim::charger_detach();
        sim::usb_supply_set({});
        host::gpio_reset();
    }
};

}  // namespace

// The IRQ pin is set up for falling edges with no internal pull, and it idles high. Each USB
// change pulls it low and releases it, so after gpio_wait_interrupts exactly one edge has been
// counted and the line is high again. The callback gets the atomic counter as its context and is
// removed before that counter goes out of scope.
TEST_F(ChargerOnTheBoard, PullsTheInterruptLineLowWhenUsbComesAndGoes) {
    std::atomic<int> edges{0};
    sim::charger_attach({});
    tovi_hal_gpio_init(&gpio_bq25798_irq, GpioModeInterruptFall, GpioPullNo, GpioSpeedLow);
    tovi_hal_gpio_add_int_callback(
        &gpio_bq25798_irq, [](void* context) { (*static_cast<std::atomic<int>*>(context))++; },
        &edges);
    EXPECT_TRUE(host::gpio_level(&gpio_bq25798_irq));  // the pull-up

    sim::usb_supply_set({true, 5000, 1500});
    host::gpio_wait_interrupts();
    EXPECT_EQ(edges, 1);
    EXPECT_TRUE(host::gpio_level(&gpio_bq25798_irq));
    EXPECT_TRUE(sim::charger_model()->state().supply.present);

    sim::usb_supply_set({});
    host::gpio_wait_interrupts();
    EXPECT_EQ(edges, 2);
    tovi_hal_gpio_remove_int_callback(&gpio_bq25798_irq);
}

// The charger answers at bus address 0xD6, where register 0x48 reads 0x19. After detaching, the
// same read fails and charger_model() returns null. Acquire and release bracket every use of the
// bus.
TEST_F(ChargerOnTheBoard, AnswersAtItsAddressUntilDetached) {
    sim::charger_attach({});
    tovi_hal_i2c_acquire(&tovi_hal_i2c_handle_1);
    uint8_t info = 0;
    EXPECT_TRUE(tovi_hal_i2c_read_reg_8(&tovi_hal_i2c_handle_1, 0xD6, 0x48, &info, 50));
    EXPECT_EQ(info, 0x19);
    sim::charger_detach();
    EXPECT_FALSE(tovi_hal_i2c_read_reg_8(&tovi_hal_i2c_handle_1, 0xD6, 0x48, &info, 50));
    tovi_hal_i2c_release(&tovi_hal_i2c_handle_1);
    EXPECT_EQ(sim::charger_model(), nullptr);
}
