// Controls of the USB-C port's far end: plug a source of some kind into
// either CC line, unplug it, and read what the source sees.

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "control.h"
#include "controls.h"
#include "usb_source.h"

namespace sim {
namespace {

// Sent back alone when the word count is wrong, and appended to an unknown kind's message.
constexpr const char* kUsage =
    "usage: usb <none|usb|typec-1.5|typec-3|pd|pd-pps|pd-mute> [cc1|cc2]";

// args[0] is the control's own word, so "usb pd" has two words and "usb pd cc2" three; on false
// `out` carries the reason, on true it stays empty.
bool usb_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 2 && args.size() != 3) {
        out = kUsage;
        return false;
    }
    std::optional<UsbSourceKind> kind = usb_source_kind_from_name(args[1]);
    if(!kind) {
        out = "unknown source " + args[1] + " (" + kUsage + ")";
        return false;
    }
    UsbSourcePlug plug;
    plug.kind = *kind;
    // Without a third word the line stays at UsbSourcePlug's default.
    if(args.size() == 3) {
        // Unplugging has no line to pick, so "usb none cc1" is refused instead of ignoring the
        // extra word.
        if(*kind == UsbSourceKind::None) {
            out = "none takes no line";
            return false;
        }
        if(args[2] != "cc1" && args[2] != "cc2") {
            out = "the line is cc1 or cc2";
            return false;
        }
        plug.line = args[2] == "cc1" ? ToviHalUcpdCcLine1 : ToviHalUcpdCcLine2;
    }
    // The plug is handed over whole; "none" goes through the same call to unplug.
    usb_source_plug(plug);
    return true;
}

// Any value other than the two lines prints as "none".
const char* line_name(ToviHalUcpdCcLine line) {
    switch(line) {
    case ToviHalUcpdCcLine1:
        return "cc1";
    case ToviHalUcpdCcLine2:
        return "cc2";
    default:
        return "none";
    }
}

bool usb_state_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "usb-state takes no arguments";
        return false;
    }
    UsbSourceState state = usb_source_state();
    // The unique_ptr frees the whole tree, children included, once the text is printed.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_CreateObject(), cJSON_Delete);
    cJSON* root = json.get();
    cJSON_AddStringToObject(root, "kind", usb_source_kind_name(state.kind));
    cJSON_AddStringToObject(root, "line", line_name(state.line));
    cJSON_AddStringToObject(root, "phase", state.phase);
    cJSON_AddBoolToObject(root, "vbus", state.vbus);
    cJSON_AddNumberToObject(root, "voltage_mv", state.voltage_mv);
    cJSON_AddNumberToObject(root, "current_ma", state.current_ma);
    // A contract position of 0 is read as no contract and printed as "contract": null; otherwise
    // an object holds its position and whether it is programmable.
    if(state.contract_position) {
        cJSON* contract = cJSON_AddObjectToObject(root, "contract");
        cJSON_AddNumberToObject(contract, "position", state.contract_position);
        cJSON_AddBoolToObject(contract, "programmable", state.contract_programmable);
    } else {
        cJSON_AddNullToObject(root, "contract");
    }
    // Key names sit beside their fields, and the JSON keeps this order; the key "renewals" comes
    // from contract_renewals.
    const std::pair<const char*, uint32_t> counts[] = {
        {"caps_sent", state.caps_sent},
        {"messages_sent", state.messages_sent},
        {"messages_received", state.messages_received},
        {"requests", state.requests},
        {"accepts", state.accepts},
        {"rejects", state.rejects},
        {"renewals", state.contract_renewals},
        {"hard_resets_sent", state.hard_resets_sent},
        {"hard_resets_received", state.hard_resets_received},
        {"not_supported_received", state.not_supported_received},
    };
    for(const auto& [name, count] : counts)
        cJSON_AddNumberToObject(root, name, count);
    // Unformatted output keeps the reply on one line; the added newline ends it as a line.
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(root), cJSON_free);
    out = std::string(text.get()) + "\n";
    return true;
}

}  // namespace

void register_usb_controls() {
    // Each entry is the control word, its argument synopsis, the help line orvobar-ctl lists, and
    // the handler.
    control_register({"usb", "<none|usb|typec-1.5|typec-3|pd|pd-pps|pd-mute> [cc1|cc2]",
                      "plug a USB-C source of that kind into the port (CC1 unless cc2), or none",
                      usb_control});
    control_register({"usb-state", "",
                      "the USB-C source's view as JSON: kind, line, phase, VBUS, contract, counts",
                      usb_state_control});
}

}  // namespace sim
