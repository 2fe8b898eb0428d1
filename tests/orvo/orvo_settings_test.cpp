/*
 * Tests the orvo settings code from JSON text to file. The parser is fed a table of good and bad
 * files, and the serializer's output is read back through the parser. The file tests check the
 * setup tables for ranges and per-mode visibility. They also save and load through a test card,
 * where each call runs as the "orvo" application and the raw file is read or planted from the host
 * side. Parse tests need no storage, so they sit in their own unnamed namespace, apart from the
 * StorageTest fixture.
 */
#include "orvo_settings.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage_fixture.h"

namespace {

// A parsed tree that frees itself.
struct Json {
    // cJSON_Parse returns null for text that is not JSON (the NotJson and EmptyText cases), so
    // orvo_settings_parse must also reject a null root; cJSON_Delete accepts null.
    explicit Json(const std::string& text) : root(cJSON_Parse(text.c_str())) {}
    ~Json() { cJSON_Delete(root); }
    // Copying is deleted so two objects never delete the same tree.
    Json(const Json&) = delete;
    Json& operator=(const Json&) = delete;
    cJSON* root;
};

// The body of a timer object without its braces, with the same values as
// orvo_timer_config_default, so a test can splice it in whole or plus extra keys.
const char* const kDefaultTimer = R"("mode": "interval", "time": 20, "work_time": 20,
    "rest_time": 5, "cycle_count": 3, "enable_autostart": false, "enable_demo_mode": false)";

// The version is spliced in as raw JSON, so passing "\"0\"" yields a string version rather than
// the number 0.
std::string file_with_timer(const std::string& timer, const std::string& version = "0") {
    return "{\"version\": " + version + ", \"timer\": {" + timer + "}}";
}

// Compares field by field, since the parse and round-trip tests need equality of every setting.
bool same_config(const OrvoTimerConfig& a, const OrvoTimerConfig& b) {
    return a.mode == b.mode && a.time_mn == b.time_mn && a.work_time_mn == b.work_time_mn &&
           a.rest_time_mn == b.rest_time_mn && a.cycle_count == b.cycle_count &&
           a.enable_autostart == b.enable_autostart && a.enable_demo_mode == b.enable_demo_mode;
}

// One row of the parse table; name becomes the test name, so it must be a valid identifier.
struct ParseCase {
    const char* name;
    std::string text;
    // The expected return value of orvo_settings_parse for this text.
    bool accepted;
};

class OrvoSettingsParse : public testing::TestWithParam<ParseCase> {};

TEST_P(OrvoSettingsParse, AcceptsOnlyAWholeVersionZeroFile) {
    Json json(GetParam().text);
    OrvoSettings settings{};
    // The text is streamed into the failure message so a failing row shows its input.
    EXPECT_EQ(orvo_settings_parse(json.root, &settings), GetParam().accepted) << GetParam().text;
}

// The rows show the rules: version must be the number 0 (not 1, not "0", not missing), timer must
// be an object, and every timer key must be present with the right JSON type. Mode is read without
// regard to case ("INTERVAL" is accepted, "pomodoro" is not). Unknown keys are ignored, and the
// object keys match without regard to case as well ("Version", "TIMER").
INSTANTIATE_TEST_SUITE_P(
    Cases,
    OrvoSettingsParse,
    testing::Values(ParseCase{"Default", file_with_timer(kDefaultTimer), true},
                    ParseCase{"VersionOne", file_with_timer(kDefaultTimer, "1"), false},
                    ParseCase{"VersionAsText", file_with_timer(kDefaultTimer, "\"0\""), false},
                    ParseCase{"NoVersion", std::string("{\"timer\": {") + kDefaultTimer + "}}",
                              false},
                    ParseCase{"TimerNotAnObject", "{\"version\": 0, \"timer\": [1, 2]}", false},
                    ParseCase{"RootIsAnArray", "[0]", false},
                    ParseCase{"NotJson", "version = 0", false},
                    ParseCase{"EmptyText", "", false},
                    ParseCase{"ModeInCapitals",
                              file_with_timer(R"("mode": "INTERVAL", "time": 20, "work_time": 20,
                      "rest_time": 5, "cycle_count": 3, "enable_autostart": false,
                      "enable_demo_mode": false)"),
                              true},
                    ParseCase{"ModeOtherWord",
                              file_with_timer(R"("mode": "pomodoro", "time": 20, "work_time": 20,
                      "rest_time": 5, "cycle_count": 3, "enable_autostart": false,
                      "enable_demo_mode": false)"),
                              false},
                    ParseCase{"NumberAsText",
                              file_with_timer(R"("mode": "simple", "time": "20", "work_time": 20,
                      "rest_time": 5, "cycle_count": 3, "enable_autostart": false,
                      "enable_demo_mode": false)"),
                              false},
                    ParseCase{"SwitchAsNumber",
                              file_with_timer(R"("mode": "simple", "time": 20, "work_time": 20,
                      "rest_time": 5, "cycle_count": 3, "enable_autostart": 1,
                      "enable_demo_mode": false)"),
                              false},
                    ParseCase{"MissingDemoMode",
                              file_with_timer(R"("mode": "simple", "time": 20, "work_time": 20,
                      "rest_time": 5, "cycle_count": 3, "enable_autostart": false)"),
                              false},
                    ParseCase{"ExtraKeysAndOtherCase",
                              std::string("{\"Version\": 0, \"comment\": \"hi\", \"TIMER\": {") +
                                  kDefaultTimer + ", \"colour\": \"red\"}}",
                              true}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// Parsing does no clamping: 7, 1000 and 0 are stored even though the setup ranges would not offer
// them.
TEST(OrvoSettings, ValuesOutsideTheSetUpRangesAreKeptAsRead) {
    Json json(file_with_timer(R"("mode": "Simple", "time": 7, "work_time": 1000,
        "rest_time": 0, "cycle_count": 3.9, "enable_autostart": true, "enable_demo_mode": true)"));
    OrvoSettings settings{};
    ASSERT_TRUE(orvo_settings_parse(json.root, &settings));
    const OrvoTimerConfig& config = settings.timer_config;
    EXPECT_EQ(config.mode, OrvoTimerModeSimple);
    EXPECT_EQ(config.time_mn, 7u);
    EXPECT_EQ(config.work_time_mn, 1000u);
    EXPECT_EQ(config.rest_time_mn, 0u);
    // 3.9 is stored as 3, not rounded to 4.
    EXPECT_EQ(config.cycle_count, 3u) << "numbers are taken as their integer value";
    EXPECT_TRUE(config.enable_autostart);
    EXPECT_TRUE(config.enable_demo_mode);
}

// The timer has no enable_demo_mode, so parsing fails, but the values read before that point (time
// 45, autostart true) are already in settings; a caller cannot assume a failed parse left settings
// unchanged.
TEST(OrvoSettings, AFailedParseHasWrittenTheKeysBeforeTheMissingOne) {
    Json json(file_with_timer(R"("mode": "simple", "time": 45, "work_time": 20,
        "rest_time": 5, "cycle_count": 3, "enable_autostart": true)"));
    OrvoSettings settings{};
    EXPECT_FALSE(orvo_settings_parse(json.root, &settings));
    EXPECT_EQ(settings.timer_config.time_mn, 45u);
    EXPECT_TRUE(settings.timer_config.enable_autostart);
}

// The serializer adds the timer object to a root the caller made, so the test adds "version"
// first, as a saved file has it.
TEST(OrvoSettings, SerializedConfigReadsBackWithItsKeysInOrder) {
    OrvoTimerConfig config = orvo_timer_config_default;
    config.mode = OrvoTimerModeInfinite;
    config.rest_time_mn = 480;
    config.enable_demo_mode = true;
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "version", 0);
    orvo_settings_serialize_timer_config(root, &config);
    char* printed = cJSON_Print(root);
    std::string text = printed;
    cJSON_free(printed);
    cJSON_Delete(root);

    // Each key's first occurrence must come after the previous key's. Comparing at + 1 with last
    // lets the first key sit at offset 0. "\"time\"" with its closing quote does not match inside
    // "\"timer\"".
    size_t last = 0;
    for(const char* key :
        {"\"version\"", "\"timer\"", "\"mode\"", "\"time\"", "\"work_time\"", "\"rest_time\"",
         "\"cycle_count\"", "\"enable_autostart\"", "\"enable_demo_mode\""}) {
        size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at + 1, last) << key << " out of order in\n" << text;
        last = at + 1;
    }
    EXPECT_NE(text.find("\"infinite\""), std::string::npos);
    EXPECT_NE(text.find("480"), std::string::npos);
    // 480 must be printed as an integer; a decimal point would show up as "480.".
    EXPECT_EQ(text.find("480."), std::string::npos) << "numbers are integers";

    // Reading the printed text back must reproduce every field, including the Infinite mode and
    // the 480-minute rest.
    Json json(text);
    OrvoSettings settings{};
    ASSERT_TRUE(orvo_settings_parse(json.root, &settings));
    EXPECT_TRUE(same_config(settings.timer_config, config));
}

// orvo_settings_ranges is indexed by settings item; is_shown_table is indexed by mode, then item.
TEST(OrvoSettings, SetUpRangesAndVisibility) {
    EXPECT_STREQ(orvo_settings_ranges[OrvoSettingsItemTime].label, "Time");
    EXPECT_EQ(orvo_settings_ranges[OrvoSettingsItemTime].max, 1440u);
    EXPECT_EQ(orvo_settings_ranges[OrvoSettingsItemCycles].min, 2u);
    EXPECT_EQ(orvo_settings_ranges[OrvoSettingsItemCycles].step, 1u);
    EXPECT_EQ(orvo_settings_ranges[OrvoSettingsItemRest].max, 480u);
    // Infinite mode shows no item at all.
    for(bool shown : is_shown_table[OrvoTimerModeInfinite])
        EXPECT_FALSE(shown);
    EXPECT_TRUE(is_shown_table[OrvoTimerModeSimple][OrvoSettingsItemTime]);
    EXPECT_FALSE(is_shown_table[OrvoTimerModeSimple][OrvoSettingsItemAutostart]);
    EXPECT_FALSE(is_shown_table[OrvoTimerModeInterval][OrvoSettingsItemTime]);
    EXPECT_TRUE(is_shown_table[OrvoTimerModeInterval][OrvoSettingsItemAutostart]);
}

}  // namespace

namespace {

// The settings file of the "orvo" application on a test card.
class OrvoSettingsFile : public test::StorageTest {
protected:
    // The host-side path of the file the application sees on its external storage, used to inspect
    // or plant content directly.
    static std::filesystem::path host_file() {
        return area("ext") / "apps_data" / "orvo" / "settings.json";
    }

    // load and save run the call as the "orvo" application; the result is read after run_as
    // returns, so this relies on the callback having run by then.
    static bool load(OrvoSettings* settings) {
        bool loaded = false;
        run_as("orvo", [&] { loaded = orvo_settings_load(settings); });
        return loaded;
    }

    static bool save(const OrvoSettings& settings) {
        bool saved = false;
        run_as("orvo", [&] { saved = orvo_settings_save(&settings); });
        return saved;
    }
};

TEST_F(OrvoSettingsFile, FirstStartWritesTheDefaultsThatLoadBack) {
    OrvoSettings settings{};
    // Without a settings file, load reports failure, and the caller fills in the defaults itself.
    EXPECT_FALSE(load(&settings)) << "no file yet";
    settings.timer_config = orvo_timer_config_default;
    ASSERT_TRUE(save(settings));

    // The file is checked through cJSON on the host, so the saved text must be valid JSON with
    // mode as a name and numbers as numbers.
    Json json(get(host_file()));
    cJSON* timer = cJSON_GetObjectItem(json.root, "timer");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(timer, "mode")), "interval");
    EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(timer, "rest_time")), 5);

    OrvoSettings loaded{};
    ASSERT_TRUE(load(&loaded));
    EXPECT_TRUE(same_config(loaded.timer_config, orvo_timer_config_default));
}

TEST_F(OrvoSettingsFile, SavingReplacesTheWholeFile) {
    // The old file is longer than anything save writes, so any old bytes kept after the new text
    // would show up.
    put(host_file(), std::string(4000, ' ') + file_with_timer(kDefaultTimer));
    OrvoSettings settings{orvo_timer_config_default};
    settings.timer_config.work_time_mn = 25;
    ASSERT_TRUE(save(settings));
    EXPECT_EQ(get(host_file()).find("    \n"), std::string::npos) << "no tail of the old text";

    OrvoSettings loaded{};
    ASSERT_TRUE(load(&loaded));
    EXPECT_EQ(loaded.timer_config.work_time_mn, 25u);
}

// An empty file, a file cut in half, the wrong version, bytes that are not text, and a valid file
// followed by 20000 spaces must all fail to load.
TEST_F(OrvoSettingsFile, FilesThatCannotBeReadWholeAreRejected) {
    std::string whole = file_with_timer(kDefaultTimer);
    for(const std::string& content :
        {std::string(), whole.substr(0, whole.size() / 2), file_with_timer(kDefaultTimer, "1"),
         std::string("\xff\xfe not text"), whole + std::string(20000, ' ')}) {
        put(host_file(), content);
        OrvoSettings settings{};
        EXPECT_FALSE(load(&settings)) << content.substr(0, 40);
    }
    // The unchanged whole file then loads, so the earlier rejections came from the content, not
    // from the storage.
    put(host_file(), whole);
    OrvoSettings settings{};
    EXPECT_TRUE(load(&settings));
}

}  // namespace
