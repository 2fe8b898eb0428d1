/*
 * Defines the firmware's fixed tables of services, applications, command applications and start
 * hooks as constant arrays, then exports each to C code as a pointer to its first row plus a row
 * count. Readers walk a table from its pointer up to its count, so row order is the order in which
 * rows are read. Services are started in row order, so moving a row changes when that service
 * starts relative to the others. Everything is fixed at compile time, and adding an entry means
 * adding a row here.
 */
#include "applications.h"

#include <array>

#include "main/animation_player/animation_player_app.h"
#include "main/back_display_test/back_display_test.h"
#include "main/ble_per_test/ble_per_test_app.h"
#include "main/canvas/canvas_app.h"
#include "main/dummy/dummy_app.h"
#include "main/front_display_test/front_display_test_app.h"
#include "main/gui_test/gui_test_app.h"
#include "main/input_test/input_test_app.h"
#include "main/light_sensor_test/light_sensor_test_app.h"
#include "main/lottie_player/lottie_player_app.h"
#include "main/orvo/orvo_app.h"
#include "main/power_test/power_test_app.h"
#include "main/soft_off/soft_off_app.h"
#include "main/sound/sound_app.h"
#include "main/storage_benchmark/storage_benchmark.h"
#include "main/wifi_adaptive_test/wifi_adaptive_test_app.h"
#include "main/wifi_per_test/wifi_per_test_app.h"
#include "services/audio/audio.h"
#include "services/back_display/back_display.h"
#include "services/desktop/desktop.h"
#include "services/front_display/front_display.h"
#include "services/gui/gui.h"
#include "services/input/input.h"
#include "services/intercom/intercom.h"
#include "services/light_sensor/light_sensor.h"
#include "services/loader/loader.h"
#include "services/lottie/lottie.h"
#include "services/power/power.h"
#include "services/status_bar/status_bar.h"
#include "services/status_lights/status_lights.h"
#include "services/storage/storage.h"
#include "services/supervisor/supervisor.h"
#include "system/apps_menu/apps_menu_app.h"
#include "system/message/message_app.h"
#include "system/settings/settings_app.h"

namespace {

// A table holds the rows whose bodies are built. An empty one is written
// `std::array<Row, 0> table{}`; with rows,
// `std::to_array<Row>({{...}, {...}})`: the count follows the rows.

constexpr auto kServices = std::to_array<QuintorInternalApplication>({
    {storage_srv, "StorageSrv", "storage", 8192, QuintorInternalApplicationFlagDefault},
    {intercom_srv, "IntercomSrv", "intercom", 2048, QuintorInternalApplicationFlagDefault},
    {desktop_srv, "DesktopSrv", "desktop", 8192, QuintorInternalApplicationFlagDefault},
    {supervisor_start, "Supervisor", "supervisor", 4096, QuintorInternalApplicationFlagDefault},
    {input_srv, "InputSrv", "input", 1024, QuintorInternalApplicationFlagDefault},
    {status_lights_srv, "StatusLightsSrv", "status_lights", 1024,
     QuintorInternalApplicationFlagDefault},
    {power_srv, "PowerSrv", "power", 2048, QuintorInternalApplicationFlagDefault},
    {back_display_srv, "BackDisplaySrv", "back_display", 4096,
     QuintorInternalApplicationFlagDefault},
    {light_sensor_srv, "LightSensorSrv", "light_sensor", 1024,
     QuintorInternalApplicationFlagDefault},
    {front_display_srv, "FrontDisplaySrv", "front_display", 4096,
     QuintorInternalApplicationFlagDefault},
    {audio_srv, "AudioSrv", "audio", 2048, QuintorInternalApplicationFlagDefault},
    {status_bar_srv, "StatusBarSrv", "status_bar", 2048, QuintorInternalApplicationFlagDefault},
    {loader_srv, "LoaderSrv", "loader", 2048, QuintorInternalApplicationFlagDefault},
    {lottie_srv, "LottieSrv", "lottie", 32768, QuintorInternalApplicationFlagDefault},
    {gui_srv, "Gui", "gui", 8192, QuintorInternalApplicationFlagDefault},
});

// No settings application is registered; the zero-length array still yields data() and a size of
// 0, so a reader looping up to the count reads no row.
constexpr std::array<QuintorInternalApplication, 0> kSettingsApps{};
// The loader searches these tables before kApps, so a name used in this table would be found here
// first.
constexpr auto kSystemApps = std::to_array<QuintorInternalApplication>({
    {message_app, "Message", "message", 2048, QuintorInternalApplicationFlagDefault},
    {settings_app, "Settings", "settings", 4096, QuintorInternalApplicationFlagDefault},
    {apps_menu_app, "AppsMenu", "apps_menu", 2048, QuintorInternalApplicationFlagDefault},
});
// Empty like kSettingsApps; its count is exported as 0.
constexpr std::array<QuintorInternalApplication, 0> kDebugApps{};
// Row 0 is the main application.
constexpr auto kApps = std::to_array<QuintorInternalApplication>({
    {orvo_app, "Orvo", "orvo", 4096, QuintorInternalApplicationFlagDefault},
    {input_test_app, "Input Test", "input_test", 2048, QuintorInternalApplicationFlagDefault},
    {animation_player_app, "AnimationPlayer", "animation_player", 2048,
     QuintorInternalApplicationFlagDefault},
    {lottie_player_app, "Lottie Player", "lottie_player", 4096,
     QuintorInternalApplicationFlagDefault},
    {gui_test_app, "Gui Test", "gui_test", 4096, QuintorInternalApplicationFlagDefault},
    {light_sensor_test_app, "LightSensorTest", "light_sensor_test", 2048,
     QuintorInternalApplicationFlagDefault},
    {front_display_test_app, "FrontDisplayTest", "front_display_test", 2048,
     QuintorInternalApplicationFlagDefault},
    {back_display_test, "BackDisplayTest", "back_display_test", 4096,
     QuintorInternalApplicationFlagDefault},
    {soft_off_app, "Software Power Off", "soft_off", 2048, QuintorInternalApplicationFlagDefault},
    {canvas_app, "Canvas", "canvas", 2048, QuintorInternalApplicationFlagDefault},
    {dummy_app, "Dummy", "dummy", 2048, QuintorInternalApplicationFlagDefault},
    {sound_app, "Sound", "sound", 2048, QuintorInternalApplicationFlagDefault},
    {ble_per_test_app, "Ble PER Test", "ble_per_test", 2048, QuintorInternalApplicationFlagDefault},
    {storage_benchmark, "StorageBenchmark", "storage_benchmark", 4096,
     QuintorInternalApplicationFlagDefault},
    {wifi_per_test_app, "WiFi PER Test", "wifi_per_test", 2048,
     QuintorInternalApplicationFlagDefault},
    {wifi_adaptive_test_app, "WiFi Adaptive Test", "wifi_adaptive_test", 2048,
     QuintorInternalApplicationFlagDefault},
    {power_test_app, "Power", "power_test", 2048, QuintorInternalApplicationFlagDefault},
});

// No command rows, so the registry has nothing to register at its start.
constexpr std::array<QuintorInternalCommandApplication, 0> kCliCommands{};

// No start hooks, so the loader has none to run.
constexpr std::array<QuintorInternalOnStartHook, 0> kOnSystemStart{};

}  // namespace

extern "C" {

// constinit makes the pointer and count constant-initialized, so C code that reads them during
// start-up sees them set whatever the order of dynamic initialization. The extern declarations
// from applications.h give these const objects external linkage, which namespace-scope const
// variables otherwise lack. The extern "C" block keeps the names unmangled to match that header.
// The arrays have static storage, so the pointers stay valid for the whole run.
constinit const QuintorInternalApplication* const QUINTOR_SERVICES = kServices.data();
// Taken from the array's own size, so the count always matches the rows of kServices; there are
// 15.
constinit const size_t QUINTOR_SERVICES_COUNT = kServices.size();

// Zero rows: the pointer comes from an empty array and must not be read through; only the count of
// 0 tells readers there is nothing.
constinit const QuintorInternalApplication* const QUINTOR_SETTINGS_APPS = kSettingsApps.data();
constinit const size_t QUINTOR_SETTINGS_APPS_COUNT = kSettingsApps.size();
// Three rows.
constinit const QuintorInternalApplication* const QUINTOR_SYSTEM_APPS = kSystemApps.data();
constinit const size_t QUINTOR_SYSTEM_APPS_COUNT = kSystemApps.size();
constinit const QuintorInternalApplication* const QUINTOR_DEBUG_APPS = kDebugApps.data();
constinit const size_t QUINTOR_DEBUG_APPS_COUNT = kDebugApps.size();
// Seventeen rows; row 0 is the main application, so reordering kApps changes which one that is as
// well as the menu order.
constinit const QuintorInternalApplication* const QUINTOR_APPS = kApps.data();
constinit const size_t QUINTOR_APPS_COUNT = kApps.size();

constinit const QuintorInternalCommandApplication* const QUINTOR_CLI_COMMANDS = kCliCommands.data();
constinit const size_t QUINTOR_CLI_COMMANDS_COUNT = kCliCommands.size();

constinit const QuintorInternalOnStartHook* const QUINTOR_ON_SYSTEM_START = kOnSystemStart.data();
constinit const size_t QUINTOR_ON_SYSTEM_START_COUNT = kOnSystemStart.size();

// Defined as an array to match the header's unsized array declaration; its length follows the
// literal.
const char QUINTOR_AUTORUN_APP_NAME[] = "";

}  // extern "C"
