/*
 * Carries out the "power" console command. It splits the first two words of the arguments, opens
 * the power record, and sends the request to the service or prints its readings as aligned
 * key/value lines. Readings come from one power_get_info or power_get_pd_info snapshot each,
 * formatted through a Properties context that lives for one listing. Invalid or missing arguments
 * print a usage line and call nothing on the service.
 */
#include "power_cli.h"

#include <stdio.h>

#include <string>
#include <string_view>

#include "cli/cli_args.h"
#include "power.h"
#include "toolbox/property.h"
#include "toolbox/strint.h"
#include "tovi/core/kernel.h"
#include "tovi/core/record.h"

namespace {

// Power-off is tried once 100 ms after the prompt, then once a second until it is accepted.
constexpr uint32_t kOffFirstWaitMs = 100;
constexpr uint32_t kOffRetryMs = 1000;
// The command's charge-current ceiling is lower than the 5000 mA the service accepts.
constexpr int32_t kChargeCurrentMaxMa = 1500;
constexpr int32_t kPdVoltageMaxMv = 20000;

void write(const CliIo* io, const std::string& text) {
    io->write(text.c_str(), io->context);
}

void print_usage(const CliIo* io) {
    for(const char* line :
        {"Usage:", "power <cmd> <args>", "Cmd list:", "\tinfo\t - power information",
         "\toff\t - shutdown power", "\treboot\t - reboot", "\tboot\t - reboot to DFU bootloader",
         "\tch\t - charge on/off", "\tch_current\t - charge current limit",
         "\tpd_info\t - USB PD info", "\tpd_set\t - Request USB PD profile"}) {
        write(io, std::string(line) + "\r\n");
    }
}

void print_sub_usage(const CliIo* io, const char* command, const char* args) {
    write(io, std::string("Usage: power ") + command + " " + args + "\r\n");
}

// A whole decimal number within [min, max], nothing after it.
bool parse_number(std::string_view word, int32_t min, int32_t max, int32_t* value) {
    // The view is copied because strint_to_int32 needs a terminated string.
    std::string text(word);
    char* end = nullptr;
    int32_t v = 0;
    // The end pointer must land on the terminator, so "12mA" and "12 " are rejected. Example: with
    // range 1..1500, "0" and "1501" fail and "1500" passes.
    if(text.empty() || strint_to_int32(text.c_str(), &end, &v, 10) != StrintParseNoError ||
       *end != '\0' || v < min || v > max) {
        return false;
    }
    *value = v;
    return true;
}

// Each property becomes one line with the key padded to 30 columns. snprintf cuts anything past
// 127 characters.
void property_out(const char* key, const char* value, bool last, void* context) {
    (void)last;
    auto* io = static_cast<const CliIo*>(context);
    char line[128];
    snprintf(line, sizeof(line), "%-30s: %s\r\n", key, value);
    write(io, line);
}

// Key/value lines "%-30s: %s" for the duration of one listing.
class Properties {
public:
    // The io pointer becomes the context that property_out receives.
    explicit Properties(const CliIo* io)
        : ctx_{tovi_string_alloc(),   tovi_string_alloc(), property_out, '.', false,
               const_cast<CliIo*>(io)} {}
    // The strings allocated in the constructor are freed here, so a listing leaks nothing on any
    // return path.
    ~Properties() {
        tovi_string_free(ctx_.key);
        tovi_string_free(ctx_.value);
    }
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;
    PropertyValueContext* get() { return &ctx_; }

private:
    PropertyValueContext ctx_;
};

void print_info(const CliIo* io, Power* power) {
    PowerInfo info;
    power_get_info(power, &info);
    Properties p(io);
    // "charged" needs both the charging and the full flag. The charging flag alone gives
    // "charging", and anything else gives "discharging".
    const char* state = info.is_charging && info.is_full_charged ? "charged"
                        : info.is_charging                       ? "charging"
                                                                 : "discharging";
    // The number after the format counts the key words that follow it. They are followed by the
    // values for the format.
    property_value_out(p.get(), "%s", 1, "state", state);
    property_value_out(p.get(), "%u%%", 2, "BAT", "level", info.charge);
    // The float millivolts are truncated to whole units for printing.
    property_value_out(p.get(), "%u mV", 2, "BAT", "voltage",
                       static_cast<unsigned>(info.voltage_battery));
    property_value_out(p.get(), "%d mA", 2, "BAT", "current",
                       static_cast<int>(info.current_battery));
    property_value_out(p.get(), "%.1f%%", 2, "BAT", "NTC",
                       static_cast<double>(info.temperature_battery));
    property_value_out(p.get(), "%u mV", 2, "USB", "voltage",
                       static_cast<unsigned>(info.voltage_usb));
    property_value_out(p.get(), "%u mA", 2, "USB", "current",
                       static_cast<unsigned>(info.current_usb));
    property_value_out(p.get(), "%u mA", 2, "USB", "current_limit",
                       static_cast<unsigned>(info.charge_ilim_usb));
    property_value_out(p.get(), "%u", 2, "charger", "enabled",
                       static_cast<unsigned>(info.charge_enabled));
    property_value_out(p.get(), "%u mA", 2, "charger", "current_limit",
                       static_cast<unsigned>(info.charge_ilim_battery));
    property_value_out(p.get(), "%.1fC", 2, "charger", "temperature",
                       static_cast<double>(info.temperature_charger));
    const uint8_t* s = info.debug.charger_status;
    property_value_out(p.get(), "%02X, %02X, %02X, %02X, %02X", 2, "charger", "status_raw", s[0],
                       s[1], s[2], s[3], s[4]);
    const uint8_t* f = info.debug.charger_fault;
    property_value_out(p.get(), "%02X, %02X", 2, "charger", "fault_raw", f[0], f[1]);
    // Each entry names one bit of the two raw fault bytes, where bit 7 is the top bit. Example:
    // with fault_raw[0] = 0x40, only VBUS_OVP prints 1 among the byte-0 entries.
    static constexpr struct {
        const char* name;
        uint8_t byte;
        uint8_t bit;
    } kFaults[] = {
        {"IBAT_REG", 0, 7},   {"VBUS_OVP", 0, 6}, {"VBAT_OVP", 0, 5}, {"IBUS_OCP", 0, 4},
        {"IBAT_OCP", 0, 3},   {"CONV_OCP", 0, 2}, {"VAC2_OVP", 0, 1}, {"VAC1_OVP", 0, 0},
        {"VSYS_SHORT", 1, 7}, {"VSYS_OVP", 1, 6}, {"OTG_OVP", 1, 5},  {"OTG_UVP", 1, 4},
        {"THERM_SHUT", 1, 2},
    };
    for(const auto& fault : kFaults) {
        property_value_out(p.get(), "%u", 3, "charger", "fault", fault.name,
                           static_cast<unsigned>((f[fault.byte] >> fault.bit) & 1U));
    }
}

void print_pd_info(const CliIo* io, Power* power) {
    PowerPdInfo pd;
    power_get_pd_info(power, &pd);
    Properties p(io);
    property_value_out(p.get(), "%u", 2, "PD", "cc_line", pd.cc_line);
    property_value_out(p.get(), "%u mA", 2, "PD", "passive_current_limit",
                       static_cast<unsigned>(pd.passive_mode_current));
    property_value_out(p.get(), "%u mV", 2, "PD", "voltage", static_cast<unsigned>(pd.voltage_set));
    property_value_out(p.get(), "%u mA", 2, "PD", "current", static_cast<unsigned>(pd.current_max));
    property_value_out(p.get(), "%u", 2, "PD", "mode_id", pd.cap_id);
    property_value_out(p.get(), "%u", 2, "PD", "capabilities_number", pd.cap_number);
    // The second bound keeps the loop inside cap[] even if cap_number reports more offers than the
    // array holds.
    for(uint8_t i = 0; i < pd.cap_number && i < POWER_USB_PD_CAP_MAX; i++) {
        const PowerUsbPdCap& cap = pd.cap[i];
        std::string part = "cap_" + std::to_string(cap.pdo_id);
        // A fixed offer has one voltage, so only voltage_min is printed. A programmable offer
        // prints its range.
        if(cap.is_fixed) {
            property_value_out(p.get(), "FIX %u mV %u mA", 2, "PD", part.c_str(),
                               static_cast<unsigned>(cap.voltage_min),
                               static_cast<unsigned>(cap.current_max));
        } else {
            property_value_out(p.get(), "PPS %u-%u mV %u mA", 2, "PD", part.c_str(),
                               static_cast<unsigned>(cap.voltage_min),
                               static_cast<unsigned>(cap.voltage_max),
                               static_cast<unsigned>(cap.current_max));
        }
    }
}

// Keeps asking until USB is unplugged or the user stops it.
void off(const CliIo* io, Power* power) {
    // The service refuses power-off while USB is connected, so the user is asked to unplug first.
    write(io, "Disconnect USB for shutdown\r");
    tovi_delay_ms(kOffFirstWaitMs);
    // Every retry asks the service again. should_stop is optional and checked for null before it
    // is called.
    while(!power_off(power)) {
        if(io->should_stop && io->should_stop(io->context)) return;
        tovi_delay_ms(kOffRetryMs);
    }
}

void reboot(const CliIo* io, Power* power, std::string_view mode) {
    // No mode, or "sw", gives the normal reboot. An unknown word only prints the usage.
    if(mode.empty() || mode == "sw") {
        power_reboot(power, PowerRebootNormal);
    } else if(mode == "hw") {
        power_reboot(power, PowerRebootHardware);
    } else if(mode == "u5") {
        power_reboot(power, PowerRebootNormalU5);
    } else if(mode == "917") {
        power_reboot(power, PowerRebootNormal917);
    } else {
        print_sub_usage(io, "reboot", "<sw|hw|u5|917>");
    }
}

void boot(const CliIo* io, Power* power, std::string_view target) {
    // A target is required here. An empty argument falls through to the usage text.
    if(target == "u5") {
        power_reboot(power, PowerRebootDfuU5);
    } else if(target == "917") {
        power_reboot(power, PowerRebootDfu917);
    } else {
        print_sub_usage(io, "boot", "<u5|917>");
    }
}

}  // namespace

extern "C" void power_cli_command(const CliIo* io, const char* args, void* context) {
    (void)context;
    // A null args is treated as empty, which ends in the general usage. Words after the second are
    // ignored.
    std::string_view rest = args ? args : "";
    std::string_view command = cli::next_word(rest);
    std::string_view arg = cli::next_word(rest);
    // The record stays open for the whole command and is closed at the end on every branch,
    // because nothing returns early.
    auto* power = static_cast<Power*>(tovi_record_open(RECORD_POWER));
    int32_t value = 0;
    if(command == "off") {
        off(io, power);
    } else if(command == "reboot") {
        reboot(io, power, arg);
    } else if(command == "boot") {
        boot(io, power, arg);
    } else if(command == "info") {
        print_info(io, power);
    } else if(command == "ch") {
        // Only the exact words "0" and "1" are accepted.
        if(arg == "0" || arg == "1") {
            power_charge_enable(power, arg == "1");
        } else {
            print_sub_usage(io, "ch", "<1|0>");
        }
    } else if(command == "ch_current") {
        if(parse_number(arg, 1, kChargeCurrentMaxMa, &value)) {
            power_set_charge_current(power, value);
        } else {
            print_sub_usage(io, "ch_current", "<ma>");
        }
    } else if(command == "pd_info") {
        print_pd_info(io, power);
    } else if(command == "pd_set") {
        // The range is 1..20000 mV. The service itself acts only with a battery and Power Delivery
        // started.
        if(parse_number(arg, 1, kPdVoltageMaxMv, &value)) {
            power_set_pd_mode(power, static_cast<uint32_t>(value));
        } else {
            print_sub_usage(io, "ch_set", "<mv>");
        }
    } else {
        print_usage(io);
    }
    tovi_record_close(RECORD_POWER);
}
