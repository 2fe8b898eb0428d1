// The displays as the world sees them: `displays` prints both panels' state
// as one JSON line (the front chips' operation, the scan lines lit and the
// frames received; the back panel's supply, display-on and contrast), and
// `display-power <on|off>` switches the front matrix's supply line, which
// the firmware watches.

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "back_panel.h"
#include "control.h"
#include "controls.h"
#include "front_panel.h"
#include "host_gpio.h"
#include "ssd1320.h"
#include "tovi_hal_gpio.h"

namespace sim {
namespace {

void add_front(cJSON* root) {
    std::shared_ptr<LedChainModel> chain = front_panel_model();
    if(!chain) return;
    cJSON* front = cJSON_AddObjectToObject(root, "front");
    bool operating = true;
    for(int chip = 0; chip < LedChainModel::kChips; chip++)
        operating = operating && chain->operating(chip);
    cJSON_AddBoolToObject(front, "powered", host::gpio_level(&gpio_front_display_power_en));
    cJSON_AddBoolToObject(front, "operating", operating);
    cJSON_AddNumberToObject(front, "lines_lit", chain->lines_lit());
    cJSON_AddNumberToObject(front, "frames", chain->frames_received());
}

void add_back(cJSON* root) {
    std::shared_ptr<Ssd1320Model> panel = back_panel_model();
    if(!panel) return;
    const Ssd1320Model::State state = panel->state();
    cJSON* back = cJSON_AddObjectToObject(root, "back");
    cJSON_AddBoolToObject(back, "supplied", state.powered);
    cJSON_AddBoolToObject(back, "on", state.display_on);
    cJSON_AddNumberToObject(back, "contrast", state.contrast);
    cJSON_AddNumberToObject(back, "frames",
                            static_cast<double>(state.data_bytes / SSD1320_FRAME_SIZE));
}

bool displays_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "displays takes no arguments";
        return false;
    }
    cJSON* root = cJSON_CreateObject();
    add_front(root);
    add_back(root);
    char* text = cJSON_PrintUnformatted(root);
    out = std::string(text) + "\n";
    cJSON_free(text);
    cJSON_Delete(root);
    return true;
}

// The supply is pulled up on the board: "off" holds the line low from
// outside, "on" lets it go.
bool display_power_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 2 || (args[1] != "on" && args[1] != "off")) {
        out = "usage: display-power <on|off>";
        return false;
    }
    if(args[1] == "off")
        host::gpio_drive_from_outside(&gpio_front_display_power_en, false);
    else
        host::gpio_release_from_outside(&gpio_front_display_power_en);
    return true;
}

}  // namespace

void register_display_state_controls() {
    control_register({"displays", "",
                      "both displays' state as JSON: front chips and supply, back panel supply, "
                      "on and contrast",
                      displays_control});
    control_register({"display-power", "<on|off>", "switch the front matrix's supply line",
                      display_power_control});
}

}  // namespace sim
