// The USB-C port's world end to end: the real simulator, driven through the
// real control client. The firmware has no power service yet, so nothing on
// the board negotiates: what shows is the source's side alone.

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
    double current_ma;
};

TEST(SimulatorUsb, PluggedSourcesShowInTheSourcesViewAndBadArgumentsChangeNothing) {
    test::TempDir data;
    const std::string dir = data.path().string();
    test::SimProcess sim({"--data", dir, "--time-scale", "20"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(sim.wait_for_output("Startup complete", kTimeout)) << sim.output();

    const PlugCase cases[] = {
        {"usb usb", "usb", "cc1", true, 500},
        {"usb typec-1.5 cc2", "typec-1.5", "cc2", true, 1500},
        {"usb typec-3", "typec-3", "cc1", true, 3000},
        {"usb pd cc2", "pd", "cc2", true, 3000},
        {"usb pd-pps", "pd-pps", "cc1", true, 3000},
        {"usb pd-mute cc2", "pd-mute", "cc2", true, 3000},
        {"usb none", "none", "none", false, 0},
    };
    for(const PlugCase& c : cases) {
        SCOPED_TRACE(c.command);
        test::CtlResult plug = test::run_ctl(dir, c.command);
        ASSERT_EQ(plug.status, 0) << plug.output;
        Json state = usb_state(dir);
        ASSERT_TRUE(state);
        EXPECT_EQ(text(state, "kind"), c.kind);
        EXPECT_EQ(text(state, "line"), c.line);
        EXPECT_EQ(cJSON_IsTrue(cJSON_GetObjectItem(state.get(), "vbus")), c.vbus);
        EXPECT_EQ(number(state, "voltage_mv"), c.vbus ? 5000 : 0);
        EXPECT_EQ(number(state, "current_ma"), c.current_ma);
        EXPECT_TRUE(cJSON_IsNull(cJSON_GetObjectItem(state.get(), "contract")));
    }

    // A charger offers its capabilities; with no sink that answers, no
    // contract comes of it.
    ASSERT_EQ(test::run_ctl(dir, "usb pd").status, 0);
    Json state = usb_state(dir);
    for(int i = 0; i < 200 && number(state, "caps_sent") < 3; i++) {
        std::this_thread::sleep_for(20ms);
        state = usb_state(dir);
    }
    EXPECT_GE(number(state, "caps_sent"), 3) << "the first one and its retries";
    EXPECT_EQ(number(state, "messages_received"), 0);
    EXPECT_TRUE(cJSON_IsNull(cJSON_GetObjectItem(state.get(), "contract")));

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
