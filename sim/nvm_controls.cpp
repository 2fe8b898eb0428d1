// Controls of the battery-backed memory: read it all, and set the flags a
// person wants for the next boot (debug logging...).

#include <cstdio>
#include <string>

#include "control.h"
#include "controls.h"
#include "host_nvm.h"
#include "tovi_hal_nvm.h"

namespace sim {
namespace {

// Names every flag in enum order joined by '|', for the usage line; with flags a and b it gives
// "a|b".
std::string flag_list() {
    std::string names;
    for(int flag = 0; flag < ToviHalNvmFlagCount; flag++) {
        if(!names.empty()) names += "|";
        names += host::nvm_flag_name(static_cast<ToviHalNvmFlag>(flag));
    }
    return names;
}

// Modes other than these two print as "unknown"; nvm_control still shows the raw number beside the
// name.
const char* boot_mode_name(uint32_t mode) {
    switch(mode) {
    case ToviHalNvmBootModeNormal:
        return "normal";
    case ToviHalNvmBootModeUpdate:
        return "update";
    default:
        return "unknown";
    }
}

bool nvm_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "nvm takes no arguments";
        return false;
    }
    // The stored image is read directly; a wrong magic or version is only reported, with the note
    // that it is reset at the next boot.
    NvmData data = host::nvm_read_image();
    bool header_ok =
        data.header.magic == host::kNvmMagic && data.header.version == host::kNvmLayoutVersion;
    std::string flags;
    // Bit n of the flags word is flag n; only bits below ToviHalNvmFlagCount are named, while the
    // raw word is printed in hex as well.
    for(int flag = 0; flag < ToviHalNvmFlagCount; flag++) {
        if(data.flags & (1U << flag)) {
            flags += std::string(flags.empty() ? "" : " ") +
                     host::nvm_flag_name(static_cast<ToviHalNvmFlag>(flag));
        }
    }
    // snprintf truncates rather than overflowing if long flag names push the five lines past 512
    // bytes.
    char text[512];
    snprintf(text, sizeof(text),
             "magic: 0x%08lx, version: %lu (%s)\n"
             "flags: %s (0x%08lx)\n"
             "boot_mode: %s (%lu)\n"
             "fault_data: 0x%08lx\n"
             "switch_pos: %lu\n",
             static_cast<unsigned long>(data.header.magic),
             static_cast<unsigned long>(data.header.version),
             header_ok ? "valid" : "reset at the next boot", flags.empty() ? "none" : flags.c_str(),
             static_cast<unsigned long>(data.flags), boot_mode_name(data.boot_mode),
             static_cast<unsigned long>(data.boot_mode),
             static_cast<unsigned long>(data.fault_data),
             static_cast<unsigned long>(data.switch_pos));
    out = text;
    return true;
}

// Exact, case-sensitive match on each flag's name; `found` is left untouched when nothing matches.
bool find_flag(const std::string& name, ToviHalNvmFlag& found) {
    for(int flag = 0; flag < ToviHalNvmFlagCount; flag++) {
        if(name == host::nvm_flag_name(static_cast<ToviHalNvmFlag>(flag))) {
            found = static_cast<ToviHalNvmFlag>(flag);
            return true;
        }
    }
    return false;
}

// Through the firmware's own accessors, so the write is read back as always.
bool nvm_flag_control(const ControlArgs& args, std::string& out) {
    ToviHalNvmFlag flag;
    // The value must be exactly "0" or "1", so "true" or "01" get the usage message.
    if(args.size() != 3 || !find_flag(args[1], flag) || (args[2] != "0" && args[2] != "1")) {
        out = "usage: nvm-flag <" + flag_list() + "> <0|1>";
        return false;
    }
    if(args[2] == "1") {
        tovi_hal_nvm_set_flag(flag);
    } else {
        tovi_hal_nvm_reset_flag(flag);
    }
    return true;
}

}  // namespace

void register_nvm_controls() {
    control_register({"nvm", "", "show the battery-backed memory", nvm_control});
    control_register({"nvm-flag", "<name> <0|1>",
                      "set or clear a flag for the next boot (debug: Debug log)",
                      nvm_flag_control});
}

}  // namespace sim
