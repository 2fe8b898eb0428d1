// Controls of the ambient light around the light sensor: `light <lux>` sets
// it, `light` alone prints it with the sensor model's registers as one JSON
// line, `light-fault` makes the sensor stop or start answering.

#include <cjson/cJSON.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "control.h"
#include "controls.h"
#include "light_board.h"

namespace sim {
namespace {

// A plain decimal number of lux within the model's range.
std::optional<double> parse_lux(const std::string& text) {
    // Requiring a digit or dot first keeps strtod from accepting a sign, leading space, "inf" or
    // "nan", so "-1" and " 5" are refused here.
    if(text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.'))
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double lux = std::strtod(text.c_str(), &end);
    // Refuses trailing text such as "5lux", range errors, and anything below 0 or above
    // Bh1730Model::kLuxMax.
    if(*end || errno || !std::isfinite(lux) || lux < 0 || lux > Bh1730Model::kLuxMax)
        return std::nullopt;
    return lux;
}

// When nothing is attached, the error text is already in `out`, so callers only need to return
// false.
std::shared_ptr<Bh1730Model> attached(std::string& out) {
    std::shared_ptr<Bh1730Model> model = light_sensor_model();
    if(!model) out = "no light sensor on the board";
    return model;
}

// The snapshot's registers at 0x00, 0x01, 0x07 and 0x12 go out under their labels, with DATA0 and
// DATA1 taken from the snapshot's own fields.
std::string state_json(const Bh1730Model::State& s) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "lux", s.lux);
    cJSON_AddBoolToObject(root, "missing", s.missing);
    cJSON* registers = cJSON_AddObjectToObject(root, "registers");
    cJSON_AddNumberToObject(registers, "CONTROL", s.registers[0x00]);
    cJSON_AddNumberToObject(registers, "TIMING", s.registers[0x01]);
    cJSON_AddNumberToObject(registers, "GAIN", s.registers[0x07]);
    cJSON_AddNumberToObject(registers, "ID", s.registers[0x12]);
    cJSON_AddNumberToObject(registers, "DATA0", s.data0);
    cJSON_AddNumberToObject(registers, "DATA1", s.data1);
    // The printed text is allocated apart from the tree, so both are released before returning the
    // copy.
    char* text = cJSON_PrintUnformatted(root);
    std::string line = std::string(text) + "\n";
    cJSON_free(text);
    cJSON_Delete(root);
    return line;
}

bool light_control(const ControlArgs& args, std::string& out) {
    std::shared_ptr<Bh1730Model> model = attached(out);
    if(!model) return false;
    if(args.size() == 1) {
        out = state_json(model->state());
        return true;
    }
    // Only exactly one argument is parsed; three or more fall through to the same range message.
    std::optional<double> lux = args.size() == 2 ? parse_lux(args[1]) : std::nullopt;
    if(!lux) {
        out = "the light is in lux from 0 to 100000";
        return false;
    }
    model->set_lux(*lux);
    return true;
}

bool light_fault_control(const ControlArgs& args, std::string& out) {
    std::shared_ptr<Bh1730Model> model = attached(out);
    if(!model) return false;
    // Any other word or argument count leaves the fault as it was and reports usage.
    if(args.size() == 2 && (args[1] == "missing" || args[1] == "answering")) {
        model->set_missing(args[1] == "missing");
        return true;
    }
    out = "usage: light-fault <missing | answering>";
    return false;
}

}  // namespace

void register_light_controls() {
    control_register({"light", "[<lux>]",
                      "set the ambient light (0 to 100000 lux); alone, the light and the light "
                      "sensor's registers as one JSON line",
                      light_control});
    control_register({"light-fault", "<missing | answering>",
                      "make the light sensor not answer, or answer again", light_fault_control});
}

}  // namespace sim
