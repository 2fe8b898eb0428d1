// Controls of the board's power world around the charger: the battery (its
// level or voltage, present or not), the board's load, the charger's faults,
// and `charger`, the charger model's state as one JSON line.

#include <cjson/cJSON.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "charger_board.h"
#include "control.h"
#include "controls.h"

namespace sim {
namespace {

// Upper bound handed to parse_number for `load`; anything above it is rejected with the usage
// text.
constexpr long kMaxLoadMa = 5000;
// Registers of interest in the `charger` answer.
constexpr uint8_t kShownRegisters[] = {
    0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x09, 0x0F, 0x10, 0x11, 0x12, 0x14, 0x17, 0x18, 0x1B, 0x1C,
    0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2E, 0x48};

// A whole decimal (or 0x hexadecimal) number within [min, max].
std::optional<long> parse_number(const std::string& text, long min, long max) {
    // strtol would skip leading spaces and accept a sign, so these are refused first: "-0", "+5"
    // and " 5" all fail.
    if(text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
    char* end = nullptr;
    // strtol sets errno only on overflow (ERANGE), so a stale value left from an earlier call
    // would otherwise reject a good number.
    errno = 0;
    // Base 0 accepts 0x for hexadecimal, and also reads a leading 0 as octal, so "010" gives 8.
    long value = std::strtol(text.c_str(), &end, 0);
    // A non-NUL end means trailing characters, so "12mA" fails; the range check comes after the
    // whole text parses.
    if(*end || errno || value < min || value > max) return std::nullopt;
    return value;
}

// Writes the reason into out when there is no charger model, so each handler only needs to return
// false.
std::shared_ptr<Bq25798Model> attached(std::string& out) {
    std::shared_ptr<Bq25798Model> model = charger_model();
    if(!model) out = "no charger on the board";
    return model;
}

std::string register_name(uint8_t reg) {
    char name[8];
    // Two upper-case hex digits: 0x1B gives "REG1B", five characters plus the NUL within the
    // 8-byte buffer.
    snprintf(name, sizeof(name), "REG%02X", reg);
    return name;
}

double rounded(double value, double step) {
    // Rounds to the nearest multiple of step: 42.3456 with step 0.01 becomes round(4234.56) * 0.01
    // = 42.35.
    return std::round(value / step) * step;
}

bool battery_control(const ControlArgs& args, std::string& out) {
    constexpr const char* kUsage =
        "usage: battery <level <0-100> | voltage <2600-4200> | present | absent>";
    std::shared_ptr<Bq25798Model> model = attached(out);
    if(!model) return false;
    // The sub-command is chosen by argument count and word; any other shape falls through to the
    // usage text.
    if(args.size() == 2 && (args[1] == "present" || args[1] == "absent")) {
        model->set_battery_present(args[1] == "present");
        return true;
    }
    if(args.size() == 3 && args[1] == "level") {
        std::optional<long> percent = parse_number(args[2], 0, 100);
        if(!percent) {
            out = "the level is a percentage from 0 to 100";
            return false;
        }
        // Only whole percents reach the model, even though it takes a double.
        model->set_battery_level_percent(static_cast<double>(*percent));
        return true;
    }
    if(args.size() == 3 && args[1] == "voltage") {
        // The accepted range is BatteryModel's kEmptyMv to kFullMv, read from those constants
        // rather than from the numbers in the messages.
        std::optional<long> mv =
            parse_number(args[2], BatteryModel::kEmptyMv, BatteryModel::kFullMv);
        if(!mv) {
            out = "the voltage is in mV from 2600 to 4200";
            return false;
        }
        model->set_battery_open_circuit_mv(static_cast<double>(*mv));
        return true;
    }
    out = kUsage;
    return false;
}

bool load_control(const ControlArgs& args, std::string& out) {
    std::shared_ptr<Bq25798Model> model = attached(out);
    if(!model) return false;
    // Exactly one argument is required; a missing, extra or out-of-range value gets the same usage
    // message.
    std::optional<long> ma = args.size() == 2 ? parse_number(args[1], 0, kMaxLoadMa) : std::nullopt;
    if(!ma) {
        out = "usage: load <mA> (0 to 5000)";
        return false;
    }
    // The value is within 0 to 5000 at this point, so it fits the unsigned type.
    model->set_load_ma(static_cast<uint32_t>(*ma));
    return true;
}

bool charger_fault_control(const ControlArgs& args, std::string& out) {
    constexpr const char* kUsage =
        "usage: charger-fault <missing | answering | stuck <reg> <value> | unstuck <reg> | "
        "bits <fault0> <fault1> | clear>";
    std::shared_ptr<Bq25798Model> model = attached(out);
    if(!model) return false;
    // Empty when there is no sub-command, so none of the comparisons below match and the usage
    // text is returned.
    const std::string what = args.size() >= 2 ? args[1] : "";
    // One flag covers both words: "missing" sets it and "answering" clears it.
    if(args.size() == 2 && (what == "missing" || what == "answering")) {
        model->set_missing(what == "missing");
        return true;
    }
    if(args.size() == 2 && what == "clear") {
        model->clear_faults();
        return true;
    }
    // Both the register and the value must be bytes; the register then reads the given value.
    if(args.size() == 4 && what == "stuck") {
        std::optional<long> reg = parse_number(args[2], 0, 0xFF);
        std::optional<long> value = parse_number(args[3], 0, 0xFF);
        if(!reg || !value) {
            out = "the register and its value are bytes (0 to 255, or 0x00 to 0xFF)";
            return false;
        }
        model->set_stuck(static_cast<uint8_t>(*reg), static_cast<uint8_t>(*value));
        return true;
    }
    if(args.size() == 3 && what == "unstuck") {
        std::optional<long> reg = parse_number(args[2], 0, 0xFF);
        if(!reg) {
            out = "the register is a byte (0 to 255, or 0x00 to 0xFF)";
            return false;
        }
        // Passing no value releases the register.
        model->set_stuck(static_cast<uint8_t>(*reg), std::nullopt);
        return true;
    }
    if(args.size() == 4 && what == "bits") {
        std::optional<long> fault_0 = parse_number(args[2], 0, 0xFF);
        std::optional<long> fault_1 = parse_number(args[3], 0, 0xFF);
        if(!fault_0 || !fault_1) {
            out = "the fault bits are bytes (REG20 and REG21, 0 to 255, or 0x00 to 0xFF)";
            return false;
        }
        // The two bytes go to REG20 and REG21, which `charger` reports back as its "fault" array.
        model->set_fault_bits(static_cast<uint8_t>(*fault_0), static_cast<uint8_t>(*fault_1));
        return true;
    }
    out = kUsage;
    return false;
}

cJSON* battery_json(const Bq25798Model::State& s) {
    // Rounding keeps the percentage to two decimals and millivolts and milliamps to whole units.
    // The returned object belongs to the caller until it is added to a parent.
    cJSON* battery = cJSON_CreateObject();
    cJSON_AddBoolToObject(battery, "present", s.battery_present);
    cJSON_AddNumberToObject(battery, "level_percent", rounded(s.battery_level_percent, 0.01));
    cJSON_AddNumberToObject(battery, "voltage_mv", rounded(s.battery_mv, 1));
    cJSON_AddNumberToObject(battery, "open_circuit_mv", rounded(s.battery_open_circuit_mv, 1));
    cJSON_AddNumberToObject(battery, "current_ma", rounded(s.battery_current_ma, 1));
    return battery;
}

cJSON* usb_json(const Bq25798Model::State& s) {
    cJSON* usb = cJSON_CreateObject();
    cJSON_AddBoolToObject(usb, "present", s.supply.present);
    // The supply's integers are shown as they are; only the model's computed input current is
    // rounded.
    cJSON_AddNumberToObject(usb, "voltage_mv", s.supply.voltage_mv);
    cJSON_AddNumberToObject(usb, "current_ma", s.supply.current_ma);
    cJSON_AddNumberToObject(usb, "input_current_ma", rounded(s.input_current_ma, 1));
    return usb;
}

cJSON* registers_json(const Bq25798Model::State& s) {
    cJSON* registers = cJSON_CreateObject();
    // Keys are named like "REG01", and the values come from the state's register array indexed by
    // register number.
    for(uint8_t reg : kShownRegisters)
        cJSON_AddNumberToObject(registers, register_name(reg).c_str(), s.registers[reg]);
    return registers;
}

bool charger_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "charger takes no arguments";
        return false;
    }
    std::shared_ptr<Bq25798Model> model = attached(out);
    if(!model) return false;
    // One snapshot is taken, so every field in the answer comes from the same moment of the model.
    const Bq25798Model::State s = model->state();

    cJSON* root = cJSON_CreateObject();
    cJSON_AddBoolToObject(root, "missing", s.missing);
    cJSON_AddBoolToObject(root, "powered_off", s.powered_off);
    // Lists each stuck register with the value it is forced to read; the object is empty when none
    // is stuck.
    cJSON* stuck = cJSON_AddObjectToObject(root, "stuck");
    for(auto [reg, value] : s.stuck)
        cJSON_AddNumberToObject(stuck, register_name(reg).c_str(), value);
    cJSON* fault = cJSON_AddArrayToObject(root, "fault");
    // Raw REG20 and REG21, in that order.
    cJSON_AddItemToArray(fault, cJSON_CreateNumber(s.registers[0x20]));
    cJSON_AddItemToArray(fault, cJSON_CreateNumber(s.registers[0x21]));
    cJSON_AddBoolToObject(root, "adc_enabled", s.adc_enabled);
    cJSON_AddBoolToObject(root, "charge_enabled", s.charge_enabled);
    // The charge state is given both as its name and as its numeric code.
    cJSON_AddStringToObject(root, "charge_state", Bq25798Model::charge_state_name(s.charge_state));
    cJSON_AddNumberToObject(root, "charge_state_code", static_cast<int>(s.charge_state));
    cJSON_AddBoolToObject(root, "input_current_limited", s.input_current_limited);
    cJSON_AddNumberToObject(root, "input_current_limit_ma", s.input_current_limit_ma);
    cJSON_AddNumberToObject(root, "charge_current_limit_ma", s.charge_current_limit_ma);
    cJSON_AddNumberToObject(root, "charge_voltage_limit_mv", s.charge_voltage_limit_mv);
    cJSON_AddItemToObject(root, "battery", battery_json(s));
    cJSON_AddNumberToObject(root, "load_ma", s.load_ma);
    cJSON_AddItemToObject(root, "usb", usb_json(s));
    cJSON_AddItemToObject(root, "registers", registers_json(s));

    // Unformatted printing gives the single JSON line. The text is freed with cJSON_free, and
    // deleting the root frees every nested object added above.
    char* text = cJSON_PrintUnformatted(root);
    out = std::string(text) + "\n";
    cJSON_free(text);
    cJSON_Delete(root);
    return true;
}

}  // namespace

// Each registration gives the name, the argument text, the help line and the handler.
void register_power_controls() {
    control_register({"battery", "<level <0-100> | voltage <2600-4200> | present | absent>",
                      "set the battery's charge (percent, or open-circuit mV), or take it out",
                      battery_control});
    control_register(
        {"load", "<mA>", "set the current the board draws (0 to 5000 mA)", load_control});
    control_register({"charger-fault",
                      "<missing | answering | stuck <reg> <value> | unstuck <reg> | "
                      "bits <fault0> <fault1> | clear>",
                      "make the charger not answer, a register read a fixed value, or set its "
                      "fault status bits; clear ends every fault",
                      charger_fault_control});
    control_register({"charger", "",
                      "the charger model's state (limits, charge state, battery, USB, registers) "
                      "as one JSON line",
                      charger_control});
}

}  // namespace sim
