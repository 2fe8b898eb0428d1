// The USB-C port end to end: the real simulator, driven through the real
// control client. The board's power service starts Power Delivery once the
// battery charges, so each source ends where the firmware takes it: a
// contract at 9 V with a charger offering it, the passive current otherwise.

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 30s;

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

Json usb_state(const std::string& dir) {
    test::CtlResult result = test::run_ctl(dir, "usb-state");
    EXPECT_EQ(result.status, 0) << result.output;
    return Json(cJSON_Parse(result.output.c_str()), cJSON_Delete);
}

std::string text(const Json& json, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json.get(), name);
    return cJSON_IsString(item) ? item->valuestring : "";
}

double number(const Json& json, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json.get(), name);
    return cJSON_IsNumber(item) ? item->valuedouble : -1;
}

struct PlugCase {
    const char* command;
    const char* kind;
    const char* line;
    bool vbus;
    double voltage_mv;
    double current_ma;
    double contract;  // the granted offer's position, 0 for none
};

// Polls the source's view until `settled` holds for it (or the time is up);
// the last view.
template <typename Settled>
Json settled_state(const std::string& dir, Settled settled) {
    Json state = usb_state(dir);
    for(auto deadline = std::chrono::steady_clock::now() + kTimeout;
        !(state && settled(state)) && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(20ms);
        state = usb_state(dir);
    }
    return state;
}

double charger_input_limit(const std::string& dir) {
    test::CtlResult result = test::run_ctl(dir, "charger");
    Json json(cJSON_Parse(result.output.c_str()), cJSON_Delete);
    return json ? number(json, "input_current_limit_ma") : -1;
}

// The firmware's Power Delivery view (`power`): the contract's voltage and
// current, and the offer in use.
struct FirmwareContract {
    double voltage_mv = -1;
    double current_ma = -1;
    double offer = -1;
};

FirmwareContract firmware_contract(const std::string& dir) {
    test::CtlResult result = test::run_ctl(dir, "power");
    Json json(cJSON_Parse(result.output.c_str()), cJSON_Delete);
    FirmwareContract c;
    if(!json) return c;
    const cJSON* pd = cJSON_GetObjectItem(json.get(), "pd");
    c.voltage_mv = cJSON_GetNumberValue(cJSON_GetObjectItem(pd, "voltage_mv"));
    c.current_ma = cJSON_GetNumberValue(cJSON_GetObjectItem(pd, "current_ma"));
    c.offer = cJSON_GetNumberValue(cJSON_GetObjectItem(pd, "offer"));
    return c;
}

TEST(SimulatorUsb, EachSourceEndsInItsContractAndBadArgumentsChangeNothing) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--time-scale", "50"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    const PlugCase cases[] = {
        {"usb usb", "usb", "cc1", true, 5000, 500, 0},
        {"usb typec-1.5 cc2", "typec-1.5", "cc2", true, 5000, 1500, 0},
        {"usb typec-3", "typec-3", "cc1", true, 5000, 3000, 0},
        {"usb pd cc2", "pd", "cc2", true, 9000, 2000, 2},
        {"usb pd-pps", "pd-pps", "cc1", true, 9000, 2000, 2},
        // never answers a request: three hard resets, then the passive 3 A
        {"usb pd-mute cc2", "pd-mute", "cc2", true, 5000, 3000, 0},
        {"usb none", "none", "none", false, 0, 0, 0},
    };
    for(const PlugCase& c : cases) {
        SCOPED_TRACE(c.command);
        test::CtlResult plug = test::run_ctl(dir, c.command);
        ASSERT_EQ(plug.status, 0) << plug.output << "\nThe simulator's output:\n" << sim.output();
        Json state = settled_state(dir, [&](const Json& s) {
            const cJSON* contract = cJSON_GetObjectItem(s.get(), "contract");
            double position = cJSON_IsNull(contract)
                                  ? 0
                                  : cJSON_GetNumberValue(cJSON_GetObjectItem(contract, "position"));
            // The mute charger is done with once it has hard-reset the port
            // three times and the board fell back to the passive current.
            bool mute_done = c.kind != std::string("pd-mute") || number(s, "hard_resets_sent") >= 3;
            return text(s, "kind") == c.kind &&
                   cJSON_IsTrue(cJSON_GetObjectItem(s.get(), "vbus")) == c.vbus &&
                   number(s, "voltage_mv") == c.voltage_mv &&
                   number(s, "current_ma") == c.current_ma && position == c.contract && mute_done;
        });
        ASSERT_TRUE(state);
        EXPECT_EQ(text(state, "kind"), c.kind);
        EXPECT_EQ(text(state, "line"), c.line);
        EXPECT_EQ(cJSON_IsTrue(cJSON_GetObjectItem(state.get(), "vbus")), c.vbus);
        EXPECT_EQ(number(state, "voltage_mv"), c.voltage_mv);
        EXPECT_EQ(number(state, "current_ma"), c.current_ma);
        if(c.vbus) {
            // The firmware sees the same contract and sets the charger's
            // input limit from it. The two are read one after the other,
            // so both are waited for: the limit may follow between reads.
            FirmwareContract seen = firmware_contract(dir);
            double limit = charger_input_limit(dir);
            for(int i = 0; i < 500 && (limit != c.current_ma || seen.voltage_mv != c.voltage_mv ||
                                       seen.current_ma != c.current_ma);
                i++) {
                std::this_thread::sleep_for(20ms);
                seen = firmware_contract(dir);
                limit = charger_input_limit(dir);
            }
            EXPECT_EQ(seen.voltage_mv, c.voltage_mv);
            EXPECT_EQ(seen.current_ma, c.current_ma);
            EXPECT_EQ(seen.offer, c.contract);
            EXPECT_EQ(limit, c.current_ma);
        }
    }

    ASSERT_EQ(test::run_ctl(dir, "usb typec-1.5 cc2").status, 0);
    const std::string before = test::run_ctl(dir, "usb-state").output;
    const std::pair<const char*, const char*> refused[] = {
        {"usb", "error: usage: usb <none|usb|typec-1.5|typec-3|pd|pd-pps|pd-mute> [cc1|cc2]\n"},
        {"usb pd cc3", "error: the line is cc1 or cc2\n"},
        {"usb none cc1", "error: none takes no line\n"},
        {"usb pd cc1 now",
         "error: usage: usb <none|usb|typec-1.5|typec-3|pd|pd-pps|pd-mute> [cc1|cc2]\n"},
        {"usb-state now", "error: usb-state takes no arguments\n"},
    };
    for(const auto& [command, answer] : refused) {
        SCOPED_TRACE(command);
        test::CtlResult result = test::run_ctl(dir, command);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, answer);
    }
    test::CtlResult unknown = test::run_ctl(dir, "usb pd-9000");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.output.rfind("error: unknown source pd-9000", 0), 0u) << unknown.output;
    EXPECT_EQ(test::run_ctl(dir, "usb-state").output, before);

    sim.send_signal(SIGINT);
    EXPECT_EQ(sim.wait_for_exit(kTimeout), 0) << sim.output();
}

}  // namespace
