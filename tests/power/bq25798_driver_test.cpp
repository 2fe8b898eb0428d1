// The charger driver's register traffic against the charger model on the
// board's bus.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bq25798.h"
#include "charger_fixture.h"
#include "test_runtime.h"

namespace {

using Traffic = std::vector<std::string>;

// Every test talks over this one bus handle.
ToviHalI2cBusHandle* const kHandle = &tovi_hal_i2c_handle_1;

// The bus held for the scope, as the power service holds it.
class HeldBus {
public:
    // Acquiring in the constructor and releasing in the destructor keeps the bus held for exactly
    // the enclosing scope, even when an assertion returns early.
    HeldBus() { tovi_hal_i2c_acquire(kHandle); }
    ~HeldBus() { tovi_hal_i2c_release(kHandle); }
};

class Bq25798Driver : public test::ChargerTest {};

}  // namespace

TEST_F(Bq25798Driver, ProbeReadsThePartInformationAndLogsIt) {
    test::LogCapture log;
    HeldBus bus;
    EXPECT_TRUE(bq25798_init(kHandle));
    // The probe is one register read: the address 0x48 is written, then one byte comes back.
    EXPECT_EQ(recorder_->take(), (Traffic{"w 48", "r 19"}));
    // The log line reports the transfer result, part number and revision; pn 3 is the part the
    // driver accepts.
    EXPECT_NE(log.text().find("[bq25798] \x1b[0mret: 1 pn: 3 rev: 1"), std::string::npos)
        << log.text();
}

TEST_F(Bq25798Driver, ProbeFailsForAnotherPartOrNoAnswer) {
    test::LogCapture log;
    HeldBus bus;
    model_->set_stuck(0x48, 0x21);  // PN 4
    EXPECT_FALSE(bq25798_init(kHandle));
    EXPECT_NE(log.text().find("ret: 1 pn: 4 rev: 1"), std::string::npos) << log.text();

    // With no answer the read fails and all three fields log as zero; the probe fails either way.
    model_->set_missing(true);
    EXPECT_FALSE(bq25798_init(kHandle));
    EXPECT_NE(log.text().find("ret: 0 pn: 0 rev: 0"), std::string::npos) << log.text();
}

TEST_F(Bq25798Driver, ResetWritesRegRstAndTheChipReturnsToItsDefaults) {
    HeldBus bus;
    // Configuring first moves registers away from their defaults, so the reset has something to
    // undo. The recorder is then emptied so that only the reset's traffic is checked.
    ASSERT_TRUE(bq25798_set_cfg(kHandle));
    recorder_->take();
    EXPECT_TRUE(bq25798_reset(kHandle));
    // The reset is a single write, with no read before it.
    EXPECT_EQ(recorder_->take(), (Traffic{"w 09 40"}));
    sim::Bq25798Model::State state = model_->state();
    // The model applies the reset itself, so these registers and the 3000 mA input limit return to
    // their reset values.
    EXPECT_EQ(state.registers[0x09], 0x05);
    EXPECT_EQ(state.registers[0x28], 0x00);
    EXPECT_EQ(state.registers[0x2E], 0x30);
    EXPECT_EQ(state.input_current_limit_ma, 3000u);
}

TEST_F(Bq25798Driver, ConfigureWritesTheBoardsSettingsInOrder) {
    HeldBus bus;
    EXPECT_TRUE(bq25798_set_cfg(kHandle));
    // A read is recorded as an address write followed by the returned bytes, and a
    // read-modify-write as address, read, then address and new value. The whole order is checked,
    // not just the final registers.
    EXPECT_EQ(recorder_->take(),
              (Traffic{"w 10", "r 85", "w 10 88",  // watchdog off, kicked
                       "w 28 fe", "w 29 ff", "w 2a ff", "w 2b ff", "w 2e 80", "w 11 00", "w 12",
                       "r 00", "w 12 10",          // PFM off in forward mode
                       "w 14", "r 16", "w 14 b4",  // no ILIM pin, IBAT sensing, ship FET
                       "w 17 72", "w 18 34", "w 06 00 32"}));  // 500 mA
    sim::Bq25798Model::State state = model_->state();
    EXPECT_TRUE(state.adc_enabled);
    // The last write is the same one the limit setter makes for 500 mA, so the input limit ends at
    // 500.
    EXPECT_EQ(state.input_current_limit_ma, 500u);
}

TEST_F(Bq25798Driver, ConfigureStopsAtTheFirstFailedTransfer) {
    HeldBus bus;
    model_->set_missing(true);
    // The very first transfer fails, and the driver tries nothing after it.
    EXPECT_FALSE(bq25798_set_cfg(kHandle));
    EXPECT_EQ(recorder_->take(), (Traffic{"w - 10"}));
}

struct LimitCase {
    const char* name;
    // This wraps one of the three setters, so a single parameterised test covers all of them.
    std::function<bool(uint32_t)> set;
    uint32_t value;
    // The single traffic entry that the setter must produce.
    const char* traffic;
};

class Bq25798Limits : public Bq25798Driver, public testing::WithParamInterface<LimitCase> {};

// Values go out high byte first: 500 becomes 00 32, which is 50, so the input limit counts in 10
// mA steps.
TEST_P(Bq25798Limits, AreWrittenAsSixteenBitsHighByteFirst) {
    HeldBus bus;
    EXPECT_TRUE(GetParam().set(GetParam().value));
    EXPECT_EQ(recorder_->take(), (Traffic{GetParam().traffic}));
}

// Limits are in 10 mA or 10 mV steps: 1239 mA gives 0x7b = 123 with the remainder dropped, and
// 4200 mV gives 0x01a4 = 420. The top of each range, 3300, 5000 and 4200, is accepted.
INSTANTIATE_TEST_SUITE_P(
    Encodings,
    Bq25798Limits,
    testing::Values(
        LimitCase{"Input500",
                  [](uint32_t v) { return bq25798_set_input_current_limit(kHandle, v); }, 500,
                  "w 06 00 32"},
        LimitCase{"Input3300",
                  [](uint32_t v) { return bq25798_set_input_current_limit(kHandle, v); }, 3300,
                  "w 06 01 4a"},
        LimitCase{"InputRoundsDown",
                  [](uint32_t v) { return bq25798_set_input_current_limit(kHandle, v); }, 1239,
                  "w 06 00 7b"},
        LimitCase{"Charge1500",
                  [](uint32_t v) { return bq25798_set_charge_current_limit(kHandle, v); }, 1500,
                  "w 03 00 96"},
        LimitCase{"Charge5000",
                  [](uint32_t v) { return bq25798_set_charge_current_limit(kHandle, v); }, 5000,
                  "w 03 01 f4"},
        LimitCase{"Voltage4200",
                  [](uint32_t v) { return bq25798_set_charge_voltage_limit(kHandle, v); }, 4200,
                  "w 01 01 a4"},
        LimitCase{"Voltage3000",
                  [](uint32_t v) { return bq25798_set_charge_voltage_limit(kHandle, v); }, 3000,
                  "w 01 01 2c"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// This checks that the model decodes each limit back to the same number, not just that the bytes
// were sent.
TEST_F(Bq25798Driver, LimitsTakeEffectInTheChip) {
    HeldBus bus;
    ASSERT_TRUE(bq25798_set_input_current_limit(kHandle, 1200));
    ASSERT_TRUE(bq25798_set_charge_current_limit(kHandle, 1500));
    ASSERT_TRUE(bq25798_set_charge_voltage_limit(kHandle, 4100));
    sim::Bq25798Model::State state = model_->state();
    EXPECT_EQ(state.input_current_limit_ma, 1200u);
    EXPECT_EQ(state.charge_current_limit_ma, 1500u);
    EXPECT_EQ(state.charge_voltage_limit_mv, 4100u);
}

using Bq25798DriverDeathTest = Bq25798Driver;

// One past each top value stops the program with a message naming the limit. The bus is held
// inside each block because the crash happens there.
TEST_F(Bq25798DriverDeathTest, LimitsAboveTheChipsRangeStopTheSystem) {
    EXPECT_CRASH(
        {
            HeldBus bus;
            (void)bq25798_set_input_current_limit(kHandle, 3301);
        },
        "bq25798: input current limit above 3300 mA");
    EXPECT_CRASH(
        {
            HeldBus bus;
            (void)bq25798_set_charge_current_limit(kHandle, 5001);
        },
        "bq25798: charge current limit above 5000 mA");
    EXPECT_CRASH(
        {
            HeldBus bus;
            (void)bq25798_set_charge_voltage_limit(kHandle, 4201);
        },
        "bq25798: charge voltage limit above 4200 mV");
}

TEST_F(Bq25798Driver, ChargeEnableFlipsOnlyEnChg) {
    HeldBus bus;
    EXPECT_TRUE(bq25798_charge_enable(kHandle, false));
    EXPECT_TRUE(bq25798_charge_enable(kHandle, true));
    // Each call reads register 0x0f and writes it back with one bit changed: a2 and 82 differ only
    // by 0x20, so all other bits survive both ways.
    EXPECT_EQ(recorder_->take(), (Traffic{"w 0f", "r a2", "w 0f 82", "w 0f", "r 82", "w 0f a2"}));
}

struct SwitchCase {
    const char* name;
    Bq25798Power mode;
    // The expected write that follows the read of register 0x11.
    const char* write;
    // These two counts give how many power-offs and power resets the fixture records once USB is
    // unplugged.
    int power_offs;
    int power_resets;
};

class Bq25798PowerSwitch : public Bq25798Driver, public testing::WithParamInterface<SwitchCase> {};

TEST_P(Bq25798PowerSwitch, KeepsTheHighBitsAndSetsTheModeWithoutDelay) {
    HeldBus bus;
    // With USB present a ship or shutdown request waits until it goes.
    plug();
    poke(0x11, 0xF8 | 0x04);  // high bits all set, a stale mode in 2:1
    recorder_->take();
    EXPECT_TRUE(bq25798_power_switch(kHandle, GetParam().mode));
    // The driver reads 0x11 first and writes it back with the upper five bits kept, replacing the
    // stale 04 in the low bits.
    EXPECT_EQ(recorder_->take(), (Traffic{"w 11", "r fc", GetParam().write}));
    // Nothing happens while USB is still present.
    EXPECT_EQ(power_offs_, 0);
    unplug();
    EXPECT_EQ(power_offs_, GetParam().power_offs);
    EXPECT_EQ(power_resets_, GetParam().power_resets);
}

// The written low bits are 1, 3, 5 and 7: bits 2:1 hold 0 to 3 for Idle, Shutdown, Off and Reset
// in that order, and bit 0 is set in every mode. Only Shutdown and Off power off on unplug, and
// only Reset resets.
INSTANTIATE_TEST_SUITE_P(
    Modes,
    Bq25798PowerSwitch,
    testing::Values(SwitchCase{"Idle", Bq25798PowerIdle, "w 11 f9", 0, 0},
                    SwitchCase{"Shutdown", Bq25798PowerShutdown, "w 11 fb", 1, 0},
                    SwitchCase{"Off", Bq25798PowerOff, "w 11 fd", 1, 0},
                    SwitchCase{"Reset", Bq25798PowerReset, "w 11 ff", 0, 1}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(Bq25798Driver, InterruptFlagsAreLittleEndianAndClearedByTheRead) {
    HeldBus bus;
    plug();
    uint32_t flags = 0;
    EXPECT_TRUE(bq25798_get_charger_irq_flags(kHandle, &flags));
    // REG22: VBUS present, AC1 present, power good. REG23: BC1.2 done,
    // VBUS type, charge state.
    EXPECT_EQ(flags, 0x0000910Bu);
    EXPECT_EQ(recorder_->take(), (Traffic{"w 22", "r 0b 91 00 00"}));
    // The model clears the flags on read, so a second read right away returns zero.
    EXPECT_TRUE(bq25798_get_charger_irq_flags(kHandle, &flags));
    EXPECT_EQ(flags, 0u);
}

TEST_F(Bq25798Driver, StatusDecodesTheFiveStatusRegisters) {
    HeldBus bus;
    plug(5000, 1500);
    Bq25798ChargerStatus status{};
    EXPECT_TRUE(bq25798_get_charger_status(kHandle, &status));
    // One five-byte block read from 0x1b fills the whole status.
    EXPECT_EQ(recorder_->take(), (Traffic{"w 1b", "r 0b 6b 01 00 00"}));
    EXPECT_TRUE(status.vbus_present);
    EXPECT_TRUE(status.power_good);
    EXPECT_TRUE(status.bc12_done);
    EXPECT_EQ(status.charge_state, Bq25798ChargeStateFast);
    EXPECT_EQ(status.vbus_type, Bq25798VbusTypeUnknownAdapter);
    EXPECT_TRUE(status.battery_present);
    EXPECT_FALSE(status.iindpm);

    unplug();
    // Removing both USB and the battery shows up in the very next read, with no further setup.
    model_->set_battery_present(false);
    EXPECT_TRUE(bq25798_get_charger_status(kHandle, &status));
    EXPECT_FALSE(status.vbus_present);
    EXPECT_EQ(status.charge_state, Bq25798ChargeStateNotCharging);
    EXPECT_EQ(status.vbus_type, Bq25798VbusTypeNone);
    EXPECT_FALSE(status.battery_present);
}

TEST_F(Bq25798Driver, FaultDecodesBothFaultRegisters) {
    HeldBus bus;
    model_->set_fault_bits(0x41, 0x84);
    Bq25798ChargerFault fault{};
    EXPECT_TRUE(bq25798_get_charger_fault(kHandle, &fault));
    // Two bytes read from 0x20 decode into separate fault flags; bits left unset give false.
    EXPECT_EQ(recorder_->take(), (Traffic{"w 20", "r 41 84"}));
    EXPECT_TRUE(fault.vbus_ovp);
    EXPECT_TRUE(fault.vac1_ovp);
    EXPECT_FALSE(fault.ibat_reg);
    EXPECT_TRUE(fault.vsys_short);
    EXPECT_TRUE(fault.thermal_shutdown);
    EXPECT_FALSE(fault.otg_uvp);
}

TEST_F(Bq25798Driver, AdcValuesAreReadHighByteFirstAndScaled) {
    HeldBus bus;
    plug();
    // The ADC is enabled first and its traffic dropped. The values then come from two block reads,
    // one from 0x31 and one from 0x3b.
    ASSERT_TRUE(bq25798_adc_enable(kHandle, true));
    recorder_->take();
    Bq25798AdcValues values{};
    EXPECT_TRUE(bq25798_get_adc_values(kHandle, &values));
    Traffic traffic = recorder_->take();
    // Two address writes and two reads make four entries.
    ASSERT_EQ(traffic.size(), 4u);
    EXPECT_EQ(traffic[0], "w 31");
    EXPECT_EQ(traffic[2], "w 3b");

    sim::Bq25798Model::State state = model_->state();
    EXPECT_EQ(values.ibat_ma, 1000);  // the default charge current
    EXPECT_EQ(values.vbus_mv, 5000);
    EXPECT_NEAR(values.ibus_ma, state.input_current_ma, 1);
    EXPECT_NEAR(values.vbat_mv, state.battery_mv, 1);
    EXPECT_GT(values.vbat_mv, state.battery_open_circuit_mv);  // rises while charging
    // In the model the system voltage follows the battery but never drops below 3500 mV.
    EXPECT_EQ(values.vsys_mv, std::max<uint16_t>(values.vbat_mv, 3500));
    EXPECT_NEAR(values.ts_percent, 59.2, 0.1);  // 25 °C
    // The die temperature comes in half-degree steps.
    EXPECT_FLOAT_EQ(std::fmod(values.tdie_celsius, 0.5f), 0.0f);
    EXPECT_GT(values.tdie_celsius, 25.0f);

    // Discharging: the battery current is negative.
    unplug();
    model_->set_load_ma(300);
    EXPECT_TRUE(bq25798_get_adc_values(kHandle, &values));
    EXPECT_EQ(values.ibat_ma, -300);
    // Without USB the input current and voltage read zero, and the die is back at 25 °C.
    EXPECT_EQ(values.ibus_ma, 0);
    EXPECT_EQ(values.vbus_mv, 0);
    EXPECT_FLOAT_EQ(values.tdie_celsius, 25.0f);
}

TEST_F(Bq25798Driver, EveryOperationFailsWhileTheChargerDoesNotAnswer) {
    HeldBus bus;
    model_->set_missing(true);
    Bq25798ChargerStatus status{};
    Bq25798ChargerFault fault{};
    Bq25798AdcValues values{};
    uint32_t flags = 0;
    // Each operation returns false while the model does not answer.
    EXPECT_FALSE(bq25798_reset(kHandle));
    EXPECT_FALSE(bq25798_adc_enable(kHandle, true));
    EXPECT_FALSE(bq25798_get_charger_status(kHandle, &status));
    EXPECT_FALSE(bq25798_get_charger_fault(kHandle, &fault));
    EXPECT_FALSE(bq25798_get_charger_irq_flags(kHandle, &flags));
    EXPECT_FALSE(bq25798_get_adc_values(kHandle, &values));
    EXPECT_FALSE(bq25798_set_input_current_limit(kHandle, 500));
    EXPECT_FALSE(bq25798_set_charge_current_limit(kHandle, 500));
    EXPECT_FALSE(bq25798_set_charge_voltage_limit(kHandle, 4200));
    EXPECT_FALSE(bq25798_charge_enable(kHandle, true));
    EXPECT_FALSE(bq25798_power_switch(kHandle, Bq25798PowerOff));
    // A failed power switch must not power the system off.
    EXPECT_EQ(power_offs_, 0);

    model_->set_missing(false);
    // Failures leave nothing latched: once the model answers again, the next read succeeds.
    EXPECT_TRUE(bq25798_get_charger_status(kHandle, &status));
}
