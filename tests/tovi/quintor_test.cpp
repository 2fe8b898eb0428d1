/*
 * Checks application lookup across ordered loader tables, the soundness of the built-in tables,
 * and the version banner. A fixed set of four tables, whose names and appids collide, drives a
 * parameterized lookup test: the expected row is the first one in table order whose name or appid
 * equals the text exactly. The table tests walk the loader, service, CLI-command and start-hook
 * tables. The version tests capture the log and search it for exact banner lines.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "applications.h"
#include "test_runtime.h"
#include "tovi/core/log.h"
#include "tovi/quintor.h"
#include "version/version.h"

namespace {

// Every test row points here; the function is never run and only has to be non-null.
int32_t no_body(void*) {
    return 0;
}

// Every row gets the same stack size and flags, so rows differ only in name and appid.
constexpr QuintorInternalApplication row(const char* name, const char* appid) {
    return {no_body, name, appid, 2048, QuintorInternalApplicationFlagDefault};
}

// Four loader tables in search order, with names and appids that collide
// across tables on purpose.
const QuintorInternalApplication kSettings[] = {row("Shared", "settings_shared")};
// "Clock" carries the appid "Timer", which collides with the name of a row in kApps.
const QuintorInternalApplication kSystem[] = {row("Message", "message"), row("Clock", "Timer")};
const QuintorInternalApplication kDebug[] = {row("Shared", "debug_shared")};
// The name "message" collides with the appid of kSystem's first row.
const QuintorInternalApplication kApps[] = {row("Orvo", "orvo"), row("Timer", "timer"),
                                            row("message", "message_again")};

// The order matches loader_tables(): settings, system, debug, then applications.
const std::array<QuintorApplicationTable, 4> kTables{{
    {kSettings, std::size(kSettings)},
    {kSystem, std::size(kSystem)},
    {kDebug, std::size(kDebug)},
    {kApps, std::size(kApps)},
}};

struct LookupCase {
    const char* text;
    const QuintorInternalApplication* expected;
};

// For example, "Timer" finds no match in kSettings, then matches the appid of kSystem[1] before
// kApps[1] is ever reached, so kSystem[1] is expected.
const LookupCase kLookupCases[] = {
    {"Orvo", &kApps[0]},           // by name
    {"orvo", &kApps[0]},           // by appid
    {"ORVO", nullptr},             // case matters
    {"Orv", nullptr},              // whole text only
    {"", nullptr},                 // nothing is named empty
    {"Shared", &kSettings[0]},     // settings before debug
    {"debug_shared", &kDebug[0]},  // a later table when no earlier row matches
    {"Timer", &kSystem[1]},        // an earlier table's appid before a later table's name
    {"message", &kSystem[0]},      // system appid before an application's name
    {"message_again", &kApps[2]},  // an application's own appid
};

class QuintorLookup : public testing::TestWithParam<LookupCase> {};

// Builds the exact info-level log line: level, tag, a colour reset, the message and CRLF.
std::string log_line(const char* tag, const std::string& message) {
    return std::string("[I][") + tag + "] \x1b[0m" + message + "\r\n";
}

// Uses the same search order as kTables, but with the firmware's real tables.
std::vector<QuintorApplicationTable> loader_tables() {
    return {
        {QUINTOR_SETTINGS_APPS, QUINTOR_SETTINGS_APPS_COUNT},
        {QUINTOR_SYSTEM_APPS, QUINTOR_SYSTEM_APPS_COUNT},
        {QUINTOR_DEBUG_APPS, QUINTOR_DEBUG_APPS_COUNT},
        {QUINTOR_APPS, QUINTOR_APPS_COUNT},
    };
}

}  // namespace

TEST_P(QuintorLookup, FindsTheFirstRowWhoseNameOrAppidIsTheText) {
    const LookupCase& lookup = GetParam();
    // The result is compared as a pointer, so it must be the very row in the table, not just one
    // with equal text.
    EXPECT_EQ(quintor_find_application_in(kTables.data(), kTables.size(), lookup.text),
              lookup.expected)
        << "looking up \"" << lookup.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Texts, QuintorLookup, testing::ValuesIn(kLookupCases));

TEST(QuintorLookupMisuse, ANullTextStopsTheSystem) {
    // The process must exit with the crash status, and its report must contain the check message.
    EXPECT_CRASH(quintor_find_application_in(kTables.data(), kTables.size(), nullptr),
                 "tovi_check failed");
}

TEST(QuintorTables, EveryRowCanBeStarted) {
    std::vector<QuintorApplicationTable> tables = loader_tables();
    // The services are checked here but left out of the loader's search order.
    tables.push_back({QUINTOR_SERVICES, QUINTOR_SERVICES_COUNT});
    for(const QuintorApplicationTable& table : tables) {
        for(const QuintorInternalApplication& app : std::span(table.rows, table.count)) {
            EXPECT_NE(app.app, nullptr);
            // ASSERT ends the test at a null name or appid, so the string checks and messages
            // below never see a null pointer.
            ASSERT_NE(app.name, nullptr);
            ASSERT_NE(app.appid, nullptr);
            EXPECT_STRNE(app.name, "");
            EXPECT_STRNE(app.appid, "");
            EXPECT_GT(app.stack_size, 0u) << app.name;
            // Stack sizes must be multiples of 4: for example 2048 passes and 2050 fails.
            EXPECT_EQ(app.stack_size % 4, 0u) << app.name;
        }
    }
    for(const QuintorInternalCommandApplication& command :
        std::span(QUINTOR_CLI_COMMANDS, QUINTOR_CLI_COMMANDS_COUNT)) {
        EXPECT_NE(command.callback, nullptr);
        EXPECT_STRNE(command.name, "");
        EXPECT_GT(command.stack_size, 0u) << command.name;
    }
    for(QuintorInternalOnStartHook hook :
        std::span(QUINTOR_ON_SYSTEM_START, QUINTOR_ON_SYSTEM_START_COUNT)) {
        EXPECT_NE(hook, nullptr);
    }
}

TEST(QuintorTables, NoServiceIsFoundByTheLoader) {
    for(const QuintorInternalApplication& service :
        std::span(QUINTOR_SERVICES, QUINTOR_SERVICES_COUNT)) {
        // A hit is tolerated only if it is some other row with the same text, never the service's
        // own row.
        const QuintorInternalApplication* by_name = quintor_find_application(service.name);
        const QuintorInternalApplication* by_appid = quintor_find_application(service.appid);
        EXPECT_TRUE(by_name == nullptr || by_name != &service) << service.name;
        EXPECT_TRUE(by_appid == nullptr || by_appid != &service) << service.appid;
    }
}

TEST(QuintorTables, TheAutorunApplicationIsEmptyOrFound) {
    // An empty autorun name is accepted and skips the lookup.
    if(QUINTOR_AUTORUN_APP_NAME[0] == '\0') return;
    EXPECT_NE(quintor_find_application(QUINTOR_AUTORUN_APP_NAME), nullptr);
}

TEST(QuintorTables, ServiceNamesAndAppidsAreUnique) {
    std::set<std::string> names;
    std::set<std::string> appids;
    for(const QuintorInternalApplication& service :
        std::span(QUINTOR_SERVICES, QUINTOR_SERVICES_COUNT)) {
        // insert returns false in second when the text is already in the set, which flags a
        // duplicate.
        EXPECT_TRUE(names.insert(service.name).second) << service.name;
        EXPECT_TRUE(appids.insert(service.appid).second) << service.appid;
    }
}

TEST(QuintorVersion, BannerListsTheRecordsFieldsInOrder) {
    const Version record = {
        .magic = VERSION_MAGIC,
        .major = VERSION_MAJOR,
        .minor = VERSION_MINOR,
        .git_hash = "1a2b3c4",
        .git_branch = "feature/x",
        .build_date = "2024-05-06",
        .version = "1.2.3",
        .target = 9,
        .build_is_dirty = true,
        .firmware_origin = "Official",
        .git_origin = "https://example.org/orvo.git",
    };
    test::LogCapture log;
    quintor_print_version("Firmware", &record);
    // Because build_is_dirty is true, the commit line ends in "(dirty)" after the "(0)".
    EXPECT_NE(log.text().find(log_line("Quintor",
                                       "\r\n\tFirmware version:\t1.2.3"
                                       "\r\n\tBuild date:\t\t2024-05-06"
                                       "\r\n\tGit Commit:\t\t1a2b3c4 (0) (dirty)"
                                       "\r\n\tGit Branch:\t\tfeature/x")),
              std::string::npos)
        << log.text();
}

TEST(QuintorVersion, CleanBuildHasNoDirtyMark) {
    // Copies the build's own record and changes only the dirty flag.
    Version record = *version_get();
    record.build_is_dirty = false;
    test::LogCapture log;
    quintor_print_version("Firmware", &record);
    // "(0)" followed directly by CRLF shows that no dirty mark was added.
    std::string commit = std::string("Git Commit:\t\t") + record.git_hash + " (0)\r\n";
    EXPECT_NE(log.text().find(commit), std::string::npos) << log.text();
}

TEST(QuintorVersion, WithoutARecordSaysSo) {
    test::LogCapture log;
    quintor_print_version("Firmware", nullptr);
    // A null record produces a single line that names the component.
    EXPECT_NE(log.text().find(log_line("Quintor", "No build info for Firmware")), std::string::npos)
        << log.text();
}
