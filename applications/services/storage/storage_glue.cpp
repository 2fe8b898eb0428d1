// The areas' bookkeeping: status texts, the area a path names, open lists.

#include <cstring>
#include <new>

#include "storage_i.h"
#include "tovi_hal_rtc.h"

// Any value not listed gives "unknown".
const char* storage_data_status_text(StorageStatus status) {
    switch(status) {
    case StorageStatusOK:
        return "ok";
    case StorageStatusNotReady:
        return "not ready";
    case StorageStatusNotMounted:
        return "not mounted";
    case StorageStatusNoFS:
        return "no filesystem";
    case StorageStatusNotAccessible:
        return "not accessible";
    case StorageStatusErrorInternal:
        return "internal";
    default:
        return "unknown";
    }
}

// After the length check, only the first four characters are compared with each prefix. So any
// path of length 4 or less, or with '/' as its fifth character, is decided by its first four
// characters.
StorageType storage_get_type_by_path(const char* path) {
    // "/ext" and "/ext/..." name the main area; "/extra" names none.
    if(std::strlen(path) >= 5 && path[4] != '/') return ST_MAX;
    if(std::strncmp(path, STORAGE_EXT_PATH_PREFIX, 4) == 0) return ST_EXT;
    if(std::strncmp(path, STORAGE_BKP_PATH_PREFIX, 4) == 0) return ST_BKP;
    return ST_MAX;
}

void storage_data_timestamp(StorageData* storage) {
    storage->timestamp = tovi_hal_rtc_get_timestamp();
}

// New entries go to the front. The returned pointer stays valid until the entry is unregistered,
// because forward_list nodes do not move. The path is copied into a string the entry owns, and
// file_data starts null.
StorageFile* storage_file_register(StorageData* storage,
                                   File* file,
                                   const char* path,
                                   uint32_t id) {
    storage->files.push_front(StorageFile{file, nullptr, tovi_string_alloc_set_str(path), id});
    return &storage->files.front();
}

// Removes every entry for this handle, freeing each path copy; returns false when there was none.
bool storage_file_unregister(StorageData* storage, File* file) {
    bool found = false;
    storage->files.remove_if([&](const StorageFile& entry) {
        if(entry.file != file) return false;
        tovi_string_free(entry.path);
        found = true;
        return true;
    });
    return found;
}

StorageFile* storage_file_find(StorageData* storage, File* file) {
    for(StorageFile& entry : storage->files) {
        if(entry.file == file) return &entry;
    }
    return nullptr;
}

// Uses the driver's StoragePathSame comparison, so a different spelling of an open path still
// counts as open. The list is scanned in full on each call.
bool storage_path_already_open(StorageData* storage, const char* path) {
    for(const StorageFile& entry : storage->files) {
        if(storage->fs_api->common.equivalent_path(tovi_string_get_cstr(entry.path), path,
                                                   StoragePathSame)) {
            return true;
        }
    }
    return false;
}
