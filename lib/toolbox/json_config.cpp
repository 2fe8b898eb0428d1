/*
 * Keeps a settings file as a cJSON object tree that is held in memory between open and free. Open
 * loads the file; an empty, oversized or non-object file becomes an empty object that is marked
 * for writing. Reads fall back to a caller's default and store it. Writes replace the member of
 * that name, matching letter case loosely. Free saves the tree only when something changed and
 * then releases it. The single-call forms wrap alloc, open, one read or write, and free around a
 * single path.
 */
#include "json_config.h"

#include <cjson/cJSON.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "storage.h"
#include "tovi/core/check.h"
#include "tovi/core/record.h"

namespace {

// Settings files are small; a bigger file is no settings file, and reading it
// whole could exhaust the heap.
constexpr size_t kMaxFileSize = 64 * 1024;

}  // namespace

// write_pending is set by every stored value and by a fresh object, and it is the only trigger for
// saving in free.
struct JsonConfig {
    ToviString* file_path;
    cJSON* root;
    bool write_pending;
};

namespace {

// Reads the whole file; null on a short read.
char* read_all(File* file, size_t* size) {
    *size = storage_file_size(file);
    // One extra byte holds the terminator; the parser still receives the exact length.
    auto* text = static_cast<char*>(malloc(*size + 1));
    if(storage_file_read(file, text, *size) != *size) {
        free(text);
        return nullptr;
    }
    text[*size] = '\0';
    return text;
}

JsonConfigStatus load(JsonConfig* cfg, Storage* storage) {
    File* file = storage_file_alloc(storage);
    // Stays Error when the file will not open or reads short, and root then stays null.
    JsonConfigStatus status = JsonConfigStatusError;
    if(storage_file_open(file, tovi_string_get_cstr(cfg->file_path), FSAM_READ_WRITE,
                         FSOM_OPEN_ALWAYS)) {
        size_t size = 0;
        uint64_t file_size = storage_file_size(file);
        // For example, a 70000-byte file exceeds 65536 and is replaced by an empty object that
        // free writes over it.
        if(file_size == 0 || file_size > kMaxFileSize) {
            cfg->root = cJSON_CreateObject();
            cfg->write_pending = true;
            status = JsonConfigStatusMissing;
        } else if(char* text = read_all(file, &size)) {
            cfg->root = cJSON_ParseWithLength(text, size);
            free(text);
            if(cJSON_IsObject(cfg->root)) {
                status = JsonConfigStatusOk;
            } else {
                // Not JSON, or JSON that is no object: start over.
                cJSON_Delete(cfg->root);
                cfg->root = cJSON_CreateObject();
                cfg->write_pending = true;
                status = JsonConfigStatusMissing;
            }
        }
    }
    storage_file_free(file);
    return status;
}

JsonConfigStatus save(JsonConfig* cfg, Storage* storage) {
    // cJSON_Print allocates the text, so it is released with cJSON_free.
    char* text = cJSON_Print(cfg->root);
    if(!text) return JsonConfigStatusError;
    size_t size = std::strlen(text);
    File* file = storage_file_alloc(storage);
    JsonConfigStatus status = JsonConfigStatusError;
    // FSOM_CREATE_ALWAYS truncates, so the old contents go even if the write comes up short.
    if(storage_file_open(file, tovi_string_get_cstr(cfg->file_path), FSAM_WRITE,
                         FSOM_CREATE_ALWAYS) &&
       storage_file_write(file, text, size) == size) {
        status = JsonConfigStatusOk;
    }
    storage_file_free(file);
    cJSON_free(text);
    return status;
}

// The member a write of `key` replaces: the member of that name, else one
// whose name differs only in letter case (the same setting as far as
// cJSON's own look-up goes), else none.
cJSON* replaced_member(cJSON* root, const char* key) {
    // An exact match wins wherever it appears; otherwise the first case-insensitive match is kept.
    // With "Volume" and then "volume", the key "volume" gets the second, and "VOLUME" gets the
    // first.
    cJSON* found = nullptr;
    for(cJSON* member = root->child; member; member = member->next) {
        if(!member->string) continue;
        if(std::strcmp(member->string, key) == 0) return member;
        if(!found && strcasecmp(member->string, key) == 0) found = member;
    }
    return found;
}

// Stores `item` under `key` in place of the member it replaces, or adds it
// at the end; `item` belongs to the configuration afterwards.
void replace(JsonConfig* cfg, const char* key, cJSON* item) {
    tovi_check(cfg->root);
    tovi_check(item);
    cJSON* old = replaced_member(cfg->root, key);
    if(!old) {
        cJSON_AddItemToObject(cfg->root, key, item);
    } else {
        // The replacement keeps the place but takes the key as written;
        // cJSON frees a member's name with its own allocator.
        size_t size = std::strlen(key) + 1;
        item->string = static_cast<char*>(cJSON_malloc(size));
        std::memcpy(item->string, key, size);
        // cJSON deletes the old member inside this call, so `old` must not be used after it.
        cJSON_ReplaceItemViaPointer(cfg->root, old, item);
    }
    cfg->write_pending = true;
}

cJSON* member(JsonConfig* cfg, const char* key) {
    tovi_check(cfg);
    tovi_check(key);
    tovi_check(cfg->root);
    // The look-up is case sensitive, but replace is not: reading "volume" with a default while
    // "Volume" exists stores the default in the place of "Volume" under the new name.
    return cJSON_GetObjectItemCaseSensitive(cfg->root, key);
}

// A number under `key`, or the default stored in its place.
template <typename T, typename Convert>
JsonConfigStatus read_numeric(
    JsonConfig* cfg, const char* key, T* value, const T* default_value, Convert convert) {
    tovi_check(value);
    cJSON* item = member(cfg, key);
    if(cJSON_IsNumber(item)) {
        *value = convert(item);
        return JsonConfigStatusOk;
    }
    if(default_value) {
        // Any non-number under the key, such as the string "12", is overwritten by the default.
        replace(cfg, key, cJSON_CreateNumber(*default_value));
        *value = *default_value;
    }
    // Missing is returned with or without a default; without one, *value is left untouched.
    return JsonConfigStatusMissing;
}

}  // namespace

extern "C" {

JsonConfig* json_config_alloc(void) {
    // Fields start empty so that json_config_free works even when open was never called.
    auto* cfg = static_cast<JsonConfig*>(malloc(sizeof(JsonConfig)));
    cfg->file_path = nullptr;
    cfg->root = nullptr;
    cfg->write_pending = false;
    return cfg;
}

JsonConfigStatus json_config_open(JsonConfig* cfg, const char* path) {
    tovi_check(cfg);
    tovi_check(path);
    // A configuration can be opened only once.
    tovi_check(!cfg->file_path);
    cfg->file_path = tovi_string_alloc_set_str(path);
    Storage* storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    JsonConfigStatus status = load(cfg, storage);
    tovi_record_close(RECORD_STORAGE);
    return status;
}

JsonConfigStatus json_config_free(JsonConfig* cfg) {
    tovi_check(cfg);
    JsonConfigStatus status = JsonConfigStatusOk;
    // After a failed open, root is null, so nothing is saved.
    if(cfg->write_pending && cfg->root && cfg->file_path) {
        Storage* storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
        status = save(cfg, storage);
        tovi_record_close(RECORD_STORAGE);
    }
    cJSON_Delete(cfg->root);
    if(cfg->file_path) tovi_string_free(cfg->file_path);
    free(cfg);
    return status;
}

JsonConfigStatus json_config_read_int(JsonConfig* cfg,
                                      const char* key,
                                      int32_t* value,
                                      const int32_t* default_value) {
    // The integer copy that cJSON keeps of the number is used, so a stored 2.7 reads as 2.
    return read_numeric(cfg, key, value, default_value, [](cJSON* item) { return item->valueint; });
}

JsonConfigStatus json_config_read_number(JsonConfig* cfg,
                                         const char* key,
                                         float* value,
                                         const float* default_value) {
    // The stored double is narrowed to float.
    return read_numeric(cfg, key, value, default_value,
                        [](cJSON* item) { return static_cast<float>(item->valuedouble); });
}

JsonConfigStatus json_config_read_str(JsonConfig* cfg,
                                      const char* key,
                                      ToviString* value,
                                      const char* default_value) {
    tovi_check(value);
    cJSON* item = member(cfg, key);
    if(cJSON_IsString(item)) {
        tovi_string_set_str(value, item->valuestring);
        return JsonConfigStatusOk;
    }
    if(default_value) {
        replace(cfg, key, cJSON_CreateString(default_value));
        tovi_string_set_str(value, default_value);
    }
    return JsonConfigStatusMissing;
}

JsonConfigStatus json_config_write_int(JsonConfig* cfg, const char* key, int32_t value) {
    // Called only for its checks on cfg, key and a loaded root, before replace uses them.
    member(cfg, key);
    replace(cfg, key, cJSON_CreateNumber(value));
    return JsonConfigStatusOk;
}

JsonConfigStatus json_config_write_number(JsonConfig* cfg, const char* key, float value) {
    member(cfg, key);
    replace(cfg, key, cJSON_CreateNumber(value));
    return JsonConfigStatusOk;
}

JsonConfigStatus json_config_write_str(JsonConfig* cfg, const char* key, const char* value) {
    tovi_check(value);
    member(cfg, key);
    replace(cfg, key, cJSON_CreateString(value));
    return JsonConfigStatusOk;
}

}  // extern "C"

namespace {

// The one-shot forms: open, run `body` on the open configuration, free.
template <typename Body>
JsonConfigStatus with_config(const char* path, Body body) {
    JsonConfig* cfg = json_config_alloc();
    JsonConfigStatus status = json_config_open(cfg, path);
    if(status == JsonConfigStatusError) {
        // A failed open leaves no object to write: free without writing.
        cfg->write_pending = false;
        json_config_free(cfg);
        return JsonConfigStatusError;
    }
    // The body owns cfg from here and must free it.
    return body(cfg, status);
}

template <typename T, typename Read>
JsonConfigStatus read_single(
    const char* path, const char* key, T* value, const T* default_value, Read read) {
    tovi_check(value);
    JsonConfigStatus status = with_config(path, [&](JsonConfig* cfg, JsonConfigStatus) {
        JsonConfigStatus read_status = read(cfg, key, value, default_value);
        JsonConfigStatus free_status = json_config_free(cfg);
        // A failed save outranks the read's own status.
        return free_status == JsonConfigStatusError ? free_status : read_status;
    });
    // On a failed open, the default is handed back but not stored.
    if(status == JsonConfigStatusError && default_value) *value = *default_value;
    return status;
}

template <typename Write>
JsonConfigStatus write_single(const char* path, Write write) {
    return with_config(path, [&](JsonConfig* cfg, JsonConfigStatus) {
        write(cfg);
        // The status of free, meaning whether the save succeeded, is the result of the write.
        return json_config_free(cfg);
    });
}

}  // namespace

extern "C" {

JsonConfigStatus json_config_read_single_int(const char* path,
                                             const char* key,
                                             int32_t* value,
                                             const int32_t* default_value) {
    return read_single(path, key, value, default_value, json_config_read_int);
}

JsonConfigStatus json_config_read_single_number(const char* path,
                                                const char* key,
                                                float* value,
                                                const float* default_value) {
    return read_single(path, key, value, default_value, json_config_read_number);
}

JsonConfigStatus json_config_write_single_int(const char* path, const char* key, int32_t value) {
    return write_single(path, [&](JsonConfig* cfg) { json_config_write_int(cfg, key, value); });
}

JsonConfigStatus json_config_write_single_number(const char* path, const char* key, float value) {
    return write_single(path, [&](JsonConfig* cfg) { json_config_write_number(cfg, key, value); });
}

JsonConfigStatus json_config_write_single_str(const char* path,
                                              const char* key,
                                              const char* value) {
    return write_single(path, [&](JsonConfig* cfg) { json_config_write_str(cfg, key, value); });
}

}  // extern "C"
