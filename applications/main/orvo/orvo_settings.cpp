/*
 * Reads and writes the timer configuration as a versioned JSON object through cJSON, and holds the
 * set-up screen's ranges and per-mode visibility table. Loading opens the storage record, reads
 * the whole file into a zero-terminated buffer, parses it and checks the version before filling
 * the config key by key. Saving builds the same tree and writes its printed text in one call. The
 * mode travels as a word whose index in kModeWords equals the OrvoTimerMode value, so parsing and
 * serializing share that one table.
 */
#include "orvo_settings.h"

#include <cjson/cJSON.h>
#include <strings.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "storage.h"
#include "tovi/core/check.h"
#include "tovi/core/record.h"

namespace {

// Far above any file the device writes (about 250 bytes); a larger one is
// not a settings file and must not exhaust the heap at every start.
constexpr uint64_t kMaxFileSize = 16 * 1024;

// Indexed by OrvoTimerMode; the words differ from the display names, so mode 0 is written
// "infinite" although it is shown as "Off".
constexpr std::array<const char*, OrvoTimerModeMax> kModeWords{"infinite", "simple", "interval"};

// Matches ignoring case, so "Simple" reads as mode 1; an unknown word leaves *mode unchanged and
// fails.
bool read_mode(cJSON* item, OrvoTimerMode* mode) {
    if(!cJSON_IsString(item)) return false;
    for(size_t i = 0; i < kModeWords.size(); i++) {
        if(strcasecmp(item->valuestring, kModeWords[i]) == 0) {
            *mode = static_cast<OrvoTimerMode>(i);
            return true;
        }
    }
    return false;
}

bool read_number(cJSON* item, uint32_t* value) {
    if(!cJSON_IsNumber(item)) return false;
    // The library's integer view: truncated, saturated to the int range.
    *value = static_cast<uint32_t>(item->valueint);
    return true;
}

bool read_bool(cJSON* item, bool* value) {
    if(!cJSON_IsBool(item)) return false;
    *value = cJSON_IsTrue(item);
    return true;
}

// The text of the file, terminated; empty when it cannot be read whole.
char* read_text(File* file) {
    // A zero size is treated as unreadable, as is one above kMaxFileSize. The extra byte from
    // calloc keeps the text zero-terminated for cJSON_Parse.
    uint64_t size = storage_file_size(file);
    if(size == 0 || size > kMaxFileSize) return nullptr;
    auto* text = static_cast<char*>(calloc(size + 1, 1));
    // A short read frees the buffer, so the caller only sees a complete text.
    if(storage_file_read(file, text, size) != size) {
        free(text);
        return nullptr;
    }
    return text;
}

}  // namespace

extern "C" {

// Label, min, max and step per numeric item; Time spans 5 to 1440 in steps of 5, Cycles 2 to 35 in
// steps of 1.
const OrvoSettingsRange orvo_settings_ranges[ORVO_SETTINGS_RANGE_COUNT] = {
    {"Time", 5, 1440, 5},
    {"Work", 5, 480, 5},
    {"Rest", 5, 480, 5},
    {"Cycles", 2, 35, 1},
};

// Rows by OrvoTimerMode, columns by OrvoSettingsItem: Infinite shows none of these items, Simple
// only Time, Interval Work, Rest, Cycles and Autostart.
const bool is_shown_table[OrvoTimerModeMax][OrvoSettingsItemMax] = {
    {false, false, false, false, false},
    {true, false, false, false, false},
    {false, true, true, true, true},
};

bool orvo_settings_parse_timer_config(cJSON* timer, OrvoTimerConfig* config) {
    // Keys are looked up with cJSON_GetObjectItem, which ignores case; a null `timer` gives null
    // items and so fails at the mode.
    tovi_check(config);
    // In this order, stopping at the first missing or mistyped key.
    return read_mode(cJSON_GetObjectItem(timer, "mode"), &config->mode) &&
           read_number(cJSON_GetObjectItem(timer, "time"), &config->time_mn) &&
           read_number(cJSON_GetObjectItem(timer, "work_time"), &config->work_time_mn) &&
           read_number(cJSON_GetObjectItem(timer, "rest_time"), &config->rest_time_mn) &&
           read_number(cJSON_GetObjectItem(timer, "cycle_count"), &config->cycle_count) &&
           read_bool(cJSON_GetObjectItem(timer, "enable_autostart"), &config->enable_autostart) &&
           read_bool(cJSON_GetObjectItem(timer, "enable_demo_mode"), &config->enable_demo_mode);
}

bool orvo_settings_parse(cJSON* root, OrvoSettings* settings) {
    tovi_check(settings);
    if(!cJSON_IsObject(root)) return false;
    cJSON* version = cJSON_GetObjectItem(root, "version");
    // Any version other than ORVO_SETTINGS_VERSION rejects the whole file before any field of
    // *settings is touched.
    if(!cJSON_IsNumber(version) || version->valueint != ORVO_SETTINGS_VERSION) return false;
    cJSON* timer = cJSON_GetObjectItem(root, "timer");
    if(!cJSON_IsObject(timer)) return false;
    return orvo_settings_parse_timer_config(timer, &settings->timer_config);
}

void orvo_settings_serialize_timer_config(cJSON* root, const OrvoTimerConfig* config) {
    tovi_check(config && config->mode < OrvoTimerModeMax);
    cJSON* timer = cJSON_AddObjectToObject(root, "timer");
    cJSON_AddStringToObject(timer, "mode", kModeWords[config->mode]);
    cJSON_AddNumberToObject(timer, "time", config->time_mn);
    cJSON_AddNumberToObject(timer, "work_time", config->work_time_mn);
    cJSON_AddNumberToObject(timer, "rest_time", config->rest_time_mn);
    cJSON_AddNumberToObject(timer, "cycle_count", config->cycle_count);
    cJSON_AddBoolToObject(timer, "enable_autostart", config->enable_autostart);
    cJSON_AddBoolToObject(timer, "enable_demo_mode", config->enable_demo_mode);
}

bool orvo_settings_load(OrvoSettings* settings) {
    tovi_check(settings);
    auto* storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    File* file = storage_file_alloc(storage);
    bool loaded = false;
    // A missing file fails the open, and load returns false with nothing read.
    if(storage_file_open(file, ORVO_SETTINGS_PATH, FSAM_READ, FSOM_OPEN_EXISTING)) {
        char* text = read_text(file);
        if(text) {
            // A text that does not parse gives no tree, which the parse rejects.
            cJSON* root = cJSON_Parse(text);
            loaded = orvo_settings_parse(root, settings);
            cJSON_Delete(root);
            free(text);
        }
    }
    storage_file_free(file);
    tovi_record_close(RECORD_STORAGE);
    return loaded;
}

bool orvo_settings_save(const OrvoSettings* settings) {
    tovi_check(settings);
    auto* storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    File* file = storage_file_alloc(storage);
    bool saved = false;
    if(storage_file_open(file, ORVO_SETTINGS_PATH, FSAM_WRITE, FSOM_CREATE_ALWAYS)) {
        cJSON* root = cJSON_CreateObject();
        cJSON_AddNumberToObject(root, "version", ORVO_SETTINGS_VERSION);
        orvo_settings_serialize_timer_config(root, &settings->timer_config);
        char* text = cJSON_Print(root);
        if(text) {
            size_t length = strlen(text);
            // Success needs every byte of the printed text written; if cJSON_Print returns null,
            // saved stays false.
            saved = storage_file_write(file, text, length) == length;
            cJSON_free(text);
        }
        cJSON_Delete(root);
    }
    storage_file_free(file);
    tovi_record_close(RECORD_STORAGE);
    return saved;
}

}  // extern "C"
