// `power`: the firmware's power service as its callers see it (battery,
// charging, USB and the Power Delivery contract), as one JSON line. The
// world's side is in `charger` and `usb-state`.

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "control.h"
#include "controls.h"
#include "services/power/power.h"
#include "tovi/core/record.h"

namespace sim {
namespace {

// Lets unique_ptr free the cJSON tree on every path out of power_control.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};

// The USB and battery flags come from their own service calls, not from PowerInfo, so they are
// passed in separately.
void add_info(cJSON* root, const PowerInfo& info, bool usb, bool battery) {
    cJSON_AddBoolToObject(root, "usb_connected", usb);
    cJSON_AddBoolToObject(root, "battery_ready", battery);
    cJSON_AddBoolToObject(root, "charging", info.is_charging);
    cJSON_AddBoolToObject(root, "full", info.is_full_charged);
    cJSON_AddBoolToObject(root, "charge_enabled", info.charge_enabled);
    cJSON_AddNumberToObject(root, "charge_percent", info.charge);
    cJSON_AddNumberToObject(root, "battery_mv", static_cast<int>(info.voltage_battery));
    cJSON_AddNumberToObject(root, "battery_ma", info.current_battery);
    cJSON_AddNumberToObject(root, "usb_mv", static_cast<int>(info.voltage_usb));
    cJSON_AddNumberToObject(root, "usb_ma", info.current_usb);
    cJSON_AddNumberToObject(root, "input_current_limit_ma", info.charge_ilim_usb);
    cJSON_AddNumberToObject(root, "charge_current_limit_ma", info.charge_ilim_battery);
}

// The offer loop stops at both the reported count and the array bound, so a count above
// POWER_USB_PD_CAP_MAX cannot read past the array.
void add_pd(cJSON* root, const PowerPdInfo& pd) {
    cJSON* obj = cJSON_AddObjectToObject(root, "pd");
    cJSON_AddNumberToObject(obj, "cc_line", pd.cc_line);
    cJSON_AddNumberToObject(obj, "passive_current_ma", pd.passive_mode_current);
    cJSON_AddNumberToObject(obj, "voltage_mv", pd.voltage_set);
    cJSON_AddNumberToObject(obj, "current_ma", pd.current_max);
    cJSON_AddNumberToObject(obj, "offer", pd.cap_id);
    cJSON* offers = cJSON_AddArrayToObject(obj, "offers");
    for(uint8_t i = 0; i < pd.cap_number && i < POWER_USB_PD_CAP_MAX; i++) {
        cJSON* offer = cJSON_CreateObject();
        cJSON_AddNumberToObject(offer, "position", pd.cap[i].pdo_id);
        cJSON_AddBoolToObject(offer, "fixed", pd.cap[i].is_fixed);
        cJSON_AddNumberToObject(offer, "min_mv", pd.cap[i].voltage_min);
        cJSON_AddNumberToObject(offer, "max_mv", pd.cap[i].voltage_max);
        cJSON_AddNumberToObject(offer, "current_ma", pd.cap[i].current_max);
        cJSON_AddItemToArray(offers, offer);
    }
}

bool power_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "power takes no arguments";
        return false;
    }
    // Checked first so that a stopped service gives a message rather than opening a record that
    // does not exist.
    if(!tovi_record_exists(RECORD_POWER)) {
        out = "the power service is not running";
        return false;
    }
    auto* power = static_cast<Power*>(tovi_record_open(RECORD_POWER));
    // Value-initialised, so any field the service leaves unset is reported as 0.
    PowerInfo info{};
    PowerPdInfo pd{};
    power_get_info(power, &info);
    power_get_pd_info(power, &pd);
    bool usb = power_is_usb_connected(power);
    bool battery = power_is_battery_ready(power);
    // The record is held only for the reads; the JSON is built after it is closed.
    tovi_record_close(RECORD_POWER);

    std::unique_ptr<cJSON, JsonDeleter> root(cJSON_CreateObject());
    add_info(root.get(), info, usb, battery);
    add_pd(root.get(), pd);
    // The printed text gets its own deleter; both pointers are released when the function returns.
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(root.get()),
                                                      cJSON_free);
    out = std::string(text.get()) + "\n";
    return true;
}

}  // namespace

void register_power_state_controls() {
    control_register({"power", "",
                      "the power service's view: battery, charging, USB, the Power Delivery "
                      "contract (JSON)",
                      power_control});
}

}  // namespace sim
