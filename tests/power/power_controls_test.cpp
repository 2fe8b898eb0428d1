// The power world's controls: the battery, the load, the charger's faults
// and the charger's state as JSON.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "charger_board.h"
#include "control.h"
#include "controls.h"
#include "host_gpio.h"
#include "test_runtime.h"
#include "tovi_hal_i2c.h"
#include "usb_supply.h"

namespace {

// Fixture with a charger attached through the board, plus the power controls. model_ holds the
// attached model so tests can check what text commands did to its state.
class PowerControls : public testing::Test {
protected:
    static void SetUpTestSuite() {
        tovi_hal_i2c_init_early();
        // The command handlers are registered once for the whole suite, together with the bus's
        // early initialisation.
        sim::register_power_controls();
    }
    void SetUp() override {
        host::gpio_reset();
        sim::usb_supply_set({});
        // charger_attach returns the model it put on the board; this is the same object the
        // controls act on.
        model_ = sim::charger_attach({});
    }
    void TearDown() override {
        // The fixture drops its own reference before the board detaches the charger.
        model_.reset();
        sim::charger_detach();
        host::gpio_reset();
    }

    std::shared_ptr<sim::Bq25798Model> model_;
};

// Parses the JSON line of `charger`; null when it is not one.
std::unique_ptr<cJSON, decltype(&cJSON_Delete)> charger_json() {
    // A successful charger answer is the JSON line followed by "\nok\n". Anything else, such as an
    // error line, gives a null pointer, and so does text that cJSON_Parse rejects. The unique_ptr
    // frees the tree with cJSON_Delete.
    std::string answer = sim::control_execute("charger");
    const std::string tail = "\nok\n";
    if(answer.size() < tail.size() || answer.substr(answer.size() - tail.size()) != tail)
        return {nullptr, cJSON_Delete};
    return {cJSON_Parse(answer.substr(0, answer.size() - tail.size()).c_str()), cJSON_Delete};
}

// With a null object, key is looked up at the top level; otherwise it is looked up inside the
// named object. A missing or non-numeric key makes cJSON_GetNumberValue return NaN, so any
// equality check on it fails.
double number_at(const cJSON* root, const char* object, const char* key) {
    const cJSON* parent = object ? cJSON_GetObjectItemCaseSensitive(root, object) : root;
    return cJSON_GetNumberValue(cJSON_GetObjectItemCaseSensitive(parent, key));
}

// The command line and the text expected straight after "error: ".
struct BadCase {
    const char* line;
    const char* answer_start;
};

class PowerControlErrors : public PowerControls, public testing::WithParamInterface<BadCase> {};

}  // namespace

// The supply offers 1500 mA, yet input_current_limit_ma reads 3000, so the JSON reports the
// charger's limit setting rather than what the supply offers. The battery takes the full 1000 mA
// charge current limit.
TEST_F(PowerControls, ChargerAnswersOneJsonLine) {
    sim::usb_supply_set({true, 5000, 1500});
    auto json = charger_json();
    ASSERT_TRUE(json);
    // This passes whether "missing" is false or absent, because cJSON_IsTrue is false for both.
    EXPECT_FALSE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(json.get(), "missing")));
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(json.get(), "charge_state")),
                 "fast");
    EXPECT_EQ(number_at(json.get(), nullptr, "input_current_limit_ma"), 3000);
    EXPECT_EQ(number_at(json.get(), nullptr, "charge_current_limit_ma"), 1000);
    EXPECT_EQ(number_at(json.get(), nullptr, "charge_voltage_limit_mv"), 4200);
    EXPECT_EQ(number_at(json.get(), "usb", "voltage_mv"), 5000);
    EXPECT_EQ(number_at(json.get(), "battery", "current_ma"), 1000);
    EXPECT_EQ(number_at(json.get(), "registers", "REG48"), 0x19);
    EXPECT_EQ(number_at(json.get(), "registers", "REG1B"), 0x0B);
}

// Level and voltage set the same quantity, so the later command wins: 3707 mV moves the level from
// 20 % to 50 %, and the JSON reads that too.
TEST_F(PowerControls, BatteryAndLoadChangeTheModel) {
    EXPECT_EQ(sim::control_execute("battery level 20"), "ok\n");
    EXPECT_NEAR(model_->state().battery_level_percent, 20, 0.01);
    EXPECT_EQ(sim::control_execute("battery voltage 3707"), "ok\n");
    EXPECT_NEAR(model_->state().battery_level_percent, 50, 0.01);
    EXPECT_EQ(sim::control_execute("battery absent"), "ok\n");
    EXPECT_FALSE(model_->state().battery_present);
    EXPECT_EQ(sim::control_execute("battery present"), "ok\n");
    EXPECT_TRUE(model_->state().battery_present);
    EXPECT_EQ(sim::control_execute("load 250"), "ok\n");
    EXPECT_EQ(model_->state().load_ma, 250u);
    auto json = charger_json();
    ASSERT_TRUE(json);
    EXPECT_NEAR(number_at(json.get(), "battery", "level_percent"), 50, 0.01);
    EXPECT_EQ(number_at(json.get(), nullptr, "load_ma"), 250);
}

// Walks the fault commands over the bus. "missing" makes reads fail and "answering" restores them.
// "stuck" forces 0x48 to read 7 and "unstuck" brings back 0x19. The second byte of "bits" appears
// in register 0x21. Finally "missing" and a stuck register are set together, and "clear" undoes
// both at once.
TEST_F(PowerControls, ChargerFaultsReachTheBus) {
    uint8_t value = 0;
    tovi_hal_i2c_acquire(&tovi_hal_i2c_handle_1);
    EXPECT_EQ(sim::control_execute("charger-fault missing"), "ok\n");
    EXPECT_FALSE(tovi_hal_i2c_read_reg_8(&tovi_hal_i2c_handle_1, 0xD6, 0x48, &value, 50));
    EXPECT_EQ(sim::control_execute("charger-fault answering"), "ok\n");
    EXPECT_EQ(sim::control_execute("charger-fault stuck 0x48 7"), "ok\n");
    EXPECT_TRUE(tovi_hal_i2c_read_reg_8(&tovi_hal_i2c_handle_1, 0xD6, 0x48, &value, 50));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(sim::control_execute("charger-fault unstuck 0x48"), "ok\n");
    EXPECT_TRUE(tovi_hal_i2c_read_reg_8(&tovi_hal_i2c_handle_1, 0xD6, 0x48, &value, 50));
    EXPECT_EQ(value, 0x19);
    EXPECT_EQ(sim::control_execute("charger-fault bits 0x40 4"), "ok\n");
    EXPECT_TRUE(tovi_hal_i2c_read_reg_8(&tovi_hal_i2c_handle_1, 0xD6, 0x21, &value, 50));
    EXPECT_EQ(value, 4);

    EXPECT_EQ(sim::control_execute("charger-fault missing"), "ok\n");
    EXPECT_EQ(sim::control_execute("charger-fault stuck 0x1c 0xff"), "ok\n");
    EXPECT_EQ(sim::control_execute("charger-fault clear"), "ok\n");
    // After the clear, register 0x20 is expected to read 0 even though an earlier "bits" command
    // set 0x40.
    EXPECT_TRUE(tovi_hal_i2c_read_reg_8(&tovi_hal_i2c_handle_1, 0xD6, 0x20, &value, 50));
    EXPECT_EQ(value, 0);
    tovi_hal_i2c_release(&tovi_hal_i2c_handle_1);
    sim::Bq25798Model::State state = model_->state();
    EXPECT_FALSE(state.missing);
    EXPECT_TRUE(state.stuck.empty());
}

// Each bad line must be refused with a message starting with its expected text, and no part of the
// model's state may change.
TEST_P(PowerControlErrors, AreRefusedAndChangeNothing) {
    sim::Bq25798Model::State before = model_->state();
    std::string answer = sim::control_execute(GetParam().line);
    // rfind starting at position 0 can only match at position 0, so this is a prefix test.
    EXPECT_EQ(answer.rfind(std::string("error: ") + GetParam().answer_start, 0), 0u) << answer;
    sim::Bq25798Model::State after = model_->state();
    EXPECT_EQ(after.registers, before.registers);
    EXPECT_EQ(after.missing, before.missing);
    EXPECT_EQ(after.stuck, before.stuck);
    EXPECT_EQ(after.load_ma, before.load_ma);
    EXPECT_EQ(after.battery_present, before.battery_present);
    // The level is a double, so it is compared with a tolerance rather than exactly.
    EXPECT_NEAR(after.battery_level_percent, before.battery_level_percent, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput,
    PowerControlErrors,
    testing::Values(BadCase{"battery", "usage: battery"},
                    BadCase{"battery level", "usage: battery"},
                    BadCase{"battery level 101", "the level is a percentage"},
                    BadCase{"battery level -1", "the level is a percentage"},
                    BadCase{"battery level 5x", "the level is a percentage"},
                    BadCase{"battery voltage 2599", "the voltage is in mV"},
                    BadCase{"battery voltage 4201", "the voltage is in mV"},
                    BadCase{"battery present now", "usage: battery"},
                    BadCase{"battery full", "usage: battery"},
                    BadCase{"load", "usage: load"},
                    BadCase{"load -5", "usage: load"},
                    BadCase{"load 5001", "usage: load"},
                    BadCase{"load lots", "usage: load"},
                    BadCase{"charger-fault", "usage: charger-fault"},
                    BadCase{"charger-fault boom", "usage: charger-fault"},
                    BadCase{"charger-fault stuck 1", "usage: charger-fault"},
                    BadCase{"charger-fault stuck 0x100 1", "the register and its value"},
                    BadCase{"charger-fault stuck 1 256", "the register and its value"},
                    BadCase{"charger-fault unstuck zz", "the register is a byte"},
                    BadCase{"charger-fault bits 1", "usage: charger-fault"},
                    BadCase{"charger-fault bits 256 0", "the fault bits are bytes"},
                    BadCase{"charger now", "charger takes no arguments"}));

// Controls registered while a charger was attached answer with this one error after it is
// detached.
TEST_F(PowerControls, WithoutAChargerTheControlsSaySo) {
    sim::charger_detach();
    EXPECT_EQ(sim::control_execute("charger"), "error: no charger on the board\n");
    EXPECT_EQ(sim::control_execute("battery level 10"), "error: no charger on the board\n");
}
