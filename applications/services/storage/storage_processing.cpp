// The commands as the service thread runs them. Paths arrive as the caller
// gave them; the aliases are applied into the working string `path_aliased`
// and the area's part of the path follows its first four characters.

#include <strings.h>
#include <array>
#include <cstring>

#include "storage_i.h"
#include "storages/storage_ext.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/thread.h"

namespace {

// Length of the area prefix, such as "/ext", that area_path cuts off before a path reaches the
// area's driver.
constexpr size_t kAreaPrefixLength = 4;
constexpr const char* kAppsData = STORAGE_EXT_PATH_PREFIX "/apps_data";
constexpr const char* kAppsAssets = STORAGE_EXT_PATH_PREFIX "/apps_assets";

// With Ensure, resolving a "/data" path also creates the app's data folder; with Keep, the path is
// only rewritten. Commands that look at or remove paths use Keep, so they create nothing.
enum class AppFolder { Keep, Ensure };

// The area part of a path: "/ext/a" -> "/a".
const char* area_path(const char* path) {
    // Expects `path` to start with an area prefix; every caller here first has it accepted by
    // area_of or storage_get_type_by_path.
    return path + kAreaPrefixLength;
}

// Resolves the area that serves `path` and always writes the reason into `error`: FSE_INVALID_NAME
// when no area prefix matches, FSE_NOT_READY when the area is not in StorageStatusOK, and FSE_OK
// otherwise.
StorageData* area_of(Storage* app, const char* path, FS_Error* error) {
    StorageType type = storage_get_type_by_path(path);
    if(type == ST_MAX) {
        *error = FSE_INVALID_NAME;
        return nullptr;
    }
    StorageData* storage = &app->storage[type];
    if(storage->status != StorageStatusOK) {
        *error = FSE_NOT_READY;
        return nullptr;
    }
    *error = FSE_OK;
    return storage;
}

// Finds which area registered `file` by asking each area in turn; returns null when none holds it,
// as for a handle whose close already unregistered it.
StorageData* area_of_file(Storage* app, File* file) {
    for(StorageData& storage : app->storage) {
        if(storage_file_find(&storage, file)) return &storage;
    }
    return nullptr;
}

// Creates the app's data folder and its apps_data parent when the folder is missing. It does
// nothing when the area is unavailable, when the folder already stats as present, or when the area
// is read-only. The parent is made first because mkdir makes one level at a time; both results are
// ignored, so a parent that already exists does no harm.
void ensure_app_folder(Storage* app, const char* folder) {
    FS_Error error;
    StorageData* storage = area_of(app, folder, &error);
    if(!storage || storage->fs_api->common.stat(storage, area_path(folder), nullptr) == FSE_OK) {
        return;
    }
    if(storage->read_only) return;
    // The timestamp moves before the change, so CommonTimestamp shows the area as changed.
    storage_data_timestamp(storage);
    storage->fs_api->common.mkdir(storage, area_path(kAppsData));
    storage->fs_api->common.mkdir(storage, area_path(folder));
}

// Applies "/data" and "/assets" for the thread `thread_id` to `path` in place.
void alias(Storage* app, ToviString* path, ToviThreadId thread_id, AppFolder folder) {
    // With appid "clock", "/data/log.txt" becomes kAppsData followed by "/clock/log.txt", and
    // "/assets/x.png" becomes kAppsAssets followed by "/clock/x.png". Any other path is left as
    // given.
    const char* appid = tovi_thread_get_appid(thread_id);
    if(tovi_string_start_with_str(path, STORAGE_APP_DATA_PATH_PREFIX)) {
        ToviString* app_folder = tovi_string_alloc_printf("%s/%s", kAppsData, appid);
        tovi_string_replace_at(path, 0, std::strlen(STORAGE_APP_DATA_PATH_PREFIX),
                               tovi_string_get_cstr(app_folder));
        // Only the data folder is created on demand; the assets folder is never made here.
        if(folder == AppFolder::Ensure) ensure_app_folder(app, tovi_string_get_cstr(app_folder));
        tovi_string_free(app_folder);
    } else if(tovi_string_start_with_str(path, STORAGE_APP_ASSETS_PATH_PREFIX)) {
        ToviString* app_folder = tovi_string_alloc_printf("%s/%s", kAppsAssets, appid);
        tovi_string_replace_at(path, 0, std::strlen(STORAGE_APP_ASSETS_PATH_PREFIX),
                               tovi_string_get_cstr(app_folder));
        tovi_string_free(app_folder);
    }
}

// Every call overwrites the service's single working string, so the returned pointer stays valid
// only until the next aliased call.
const char* aliased(Storage* app, const char* path, ToviThreadId thread_id, AppFolder folder) {
    tovi_string_set_str(app->path_aliased, path);
    alias(app, app->path_aliased, thread_id, folder);
    return tovi_string_get_cstr(app->path_aliased);
}

bool file_open(Storage* app, SAData* data) {
    SADataFOpen& args = data->fopen;
    File* file = args.file;
    // area_of writes its error straight into the handle, where the caller reads it after a false
    // return.
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Ensure);
    StorageData* storage = area_of(app, path, &file->error_id);
    if(!storage) return false;
    if(storage_path_already_open(storage, path)) {
        file->error_id = FSE_ALREADY_OPEN;
        return false;
    }
    // FatFs creates and empties files whatever the access mode, so an open
    // that may create or empty one changes the area as a write does.
    bool changes = (args.access_mode & FSAM_WRITE) || (args.open_mode & ~FSOM_OPEN_EXISTING);
    if(changes) {
        if(storage->read_only) {
            file->error_id = FSE_DENIED;
            return false;
        }
        storage_data_timestamp(storage);
    }
    // Each open takes a fresh id. Registration comes before the driver's open because the driver
    // attaches its state to the registered entry. A failed open still leaves the entry in place,
    // and a later close removes it.
    file->file_id = app->next_file_id++;
    storage_file_register(storage, file, path, file->file_id);
    return storage->fs_api->file.open(storage, file, area_path(path), args.access_mode,
                                      args.open_mode);
}

bool dir_open(Storage* app, SAData* data) {
    SADataDOpen& args = data->dopen;
    File* file = args.file;
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Ensure);
    StorageData* storage = area_of(app, path, &file->error_id);
    if(!storage) return false;
    if(storage_path_already_open(storage, path)) {
        file->error_id = FSE_ALREADY_OPEN;
        return false;
    }
    // Opening a directory needs no read-only check, since opening a listing changes nothing.
    file->file_id = app->next_file_id++;
    storage_file_register(storage, file, path, file->file_id);
    return storage->fs_api->dir.open(storage, file, area_path(path));
}

bool handle_close(Storage* app, File* file, bool is_dir) {
    StorageData* storage = area_of_file(app, file);
    if(!storage) {
        file->error_id = FSE_INVALID_PARAMETER;
        return false;
    }
    // The entry is dropped and the close event is published whatever the driver's close returns;
    // the result passed back is the driver's.
    bool closed = is_dir ? storage->fs_api->dir.close(storage, file)
                         : storage->fs_api->file.close(storage, file);
    storage_file_unregister(storage, file);
    StorageEvent event = {is_dir ? StorageEventTypeDirClose : StorageEventTypeFileClose};
    tovi_pubsub_publish(app->pubsub, &event);
    return closed;
}

// The area holding `file`, or null with FSE_INVALID_PARAMETER; with
// `changes`, also null with FSE_DENIED on a read-only area, and the area's
// timestamp moves.
StorageData* handle_area(Storage* app, File* file, bool changes = false) {
    StorageData* storage = area_of_file(app, file);
    if(!storage) {
        file->error_id = FSE_INVALID_PARAMETER;
        return nullptr;
    }
    if(changes) {
        if(storage->read_only) {
            file->error_id = FSE_DENIED;
            return nullptr;
        }
        storage_data_timestamp(storage);
    }
    return storage;
}

FS_Error common_stat(Storage* app, SADataCStat& args) {
    // Stat uses Keep, so asking about "/data" before the folder exists reports it as missing
    // instead of creating it.
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Keep);
    FS_Error error;
    StorageData* storage = area_of(app, path, &error);
    if(!storage) return error;
    return storage->fs_api->common.stat(storage, area_path(path), args.fileinfo);
}

FS_Error common_remove(Storage* app, SADataPath& args) {
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Keep);
    FS_Error error;
    StorageData* storage = area_of(app, path, &error);
    if(!storage) return error;
    // The open-path check comes before the read-only check, so an open file on a read-only area
    // reports FSE_ALREADY_OPEN.
    if(storage_path_already_open(storage, path)) return FSE_ALREADY_OPEN;
    if(storage->read_only) return FSE_DENIED;
    storage_data_timestamp(storage);
    return storage->fs_api->common.remove(storage, area_path(path));
}

FS_Error common_mkdir(Storage* app, SADataPath& args) {
    // Ensure means that making "/data/sub" first creates the app's data folder, so the new
    // directory has a parent.
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Ensure);
    FS_Error error;
    StorageData* storage = area_of(app, path, &error);
    if(!storage) return error;
    if(storage->read_only) return FSE_DENIED;
    storage_data_timestamp(storage);
    return storage->fs_api->common.mkdir(storage, area_path(path));
}

FS_Error common_fs_info(Storage* app, SADataCFSInfo& args) {
    const char* path = aliased(app, args.fs_path, args.thread_id, AppFolder::Keep);
    FS_Error error;
    StorageData* storage = area_of(app, path, &error);
    *args.is_read_only = storage && storage->read_only;
    if(!storage) return error;
    return storage->fs_api->common.fs_info(storage, area_path(path), args.total_space,
                                           args.free_space);
}

FS_Error common_timestamp(Storage* app, SADataCTimestamp& args) {
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Keep);
    FS_Error error;
    StorageData* storage = area_of(app, path, &error);
    if(!storage) return error;
    *args.timestamp = storage->timestamp;
    return FSE_OK;
}

// Doubled separators, "." parts and trailing "/" are spellings of the same
// path; the driver compares names by its file system's rules.
bool common_equivalent_path(Storage* app, SADataCEquivPath& args) {
    // Two aliased paths must be held at once, so the second one goes into path_storage and
    // aliased, which writes only path_aliased, is not used.
    ToviString* path1 = app->path_aliased;
    ToviString* path2 = app->path_storage;
    tovi_string_set_str(path1, args.path1);
    tovi_string_set_str(path2, args.path2);
    alias(app, path1, args.thread_id, AppFolder::Keep);
    alias(app, path2, args.thread_id, AppFolder::Keep);
    StorageType type1 = storage_get_type_by_path(tovi_string_get_cstr(path1));
    StorageType type2 = storage_get_type_by_path(tovi_string_get_cstr(path2));
    // Paths in different areas never match, whatever their spelling.
    if(type1 != type2) return false;
    FS_Error error;
    StorageData* storage = area_of(app, tovi_string_get_cstr(path1), &error);
    if(!storage) return false;
    return storage->fs_api->common.equivalent_path(
        tovi_string_get_cstr(path1), tovi_string_get_cstr(path2),
        args.check_subdir ? StoragePathSameOrBelow : StoragePathSame);
}

// Unlike the other area commands, format finds the area by prefix alone and skips area_of's status
// check, so an unmounted or unformatted area can still be formatted.
FS_Error sd_format(Storage* app, SADataPath& args) {
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Keep);
    StorageType type = storage_get_type_by_path(path);
    if(type == ST_MAX) return FSE_INVALID_NAME;
    StorageData* storage = &app->storage[type];
    if(storage->read_only) return FSE_DENIED;
    storage_data_timestamp(storage);
    return storage->fs_api->storage.format(storage);
}

FS_Error sd_make_partitions(Storage* app, SADataPath& args) {
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Keep);
    // Partitioning rewrites the whole card, so only the root path "/" names it, and it is refused
    // if any area is read-only.
    if(std::strcmp(path, "/") != 0) return FSE_INVALID_NAME;
    for(StorageData& storage : app->storage) {
        if(storage.read_only) return FSE_DENIED;
    }
    // Every area's timestamp moves, since every area's content is replaced.
    for(StorageData& storage : app->storage)
        storage_data_timestamp(&storage);
    return storage_ext_mk_partititons();
}

FS_Error sd_mount(Storage* app, SADataPath& args, bool mount) {
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Keep);
    StorageType type = storage_get_type_by_path(path);
    if(type == ST_MAX) return FSE_INVALID_NAME;
    StorageData* storage = &app->storage[type];
    // After an unmount the area is NotReady whatever the driver returned, so area_of refuses it
    // until a mount succeeds.
    if(!mount) {
        FS_Error error = storage->fs_api->storage.unmount(storage);
        storage->status = StorageStatusNotReady;
        return error;
    }
    FS_Error error = storage->fs_api->storage.mount(storage);
    // A failed mount leaves the area NotMounted, which area_of also refuses.
    storage->status = error == FSE_OK ? StorageStatusOK : StorageStatusNotMounted;
    return error;
}

FS_Error sd_info(Storage* app, SADataSDInfo& args) {
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Keep);
    FS_Error error;
    StorageData* storage = area_of(app, path, &error);
    if(!storage) return error;
    return storage->fs_api->storage.info(storage, args.info);
}

FS_Error sd_status(Storage* app, SADataPath& args) {
    const char* path = aliased(app, args.path, args.thread_id, AppFolder::Keep);
    FS_Error error;
    // Only the area's readiness is reported: FSE_OK, FSE_INVALID_NAME or FSE_NOT_READY.
    area_of(app, path, &error);
    return error;
}

using Handler = void (*)(Storage*, SAData*, SAReturn*);

// The table is indexed by command number, so entry i handles command i. The label above each entry
// names its command, and their order must follow the command enum.
constexpr std::array<Handler, StorageCommandCount> kHandlers = {
    // FileOpen
    [](Storage* app, SAData* data, SAReturn* ret) { ret->bool_value = file_open(app, data); },
    // FileClose
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->bool_value = handle_close(app, data->file.file, false);
    },
    // FileRead
    [](Storage* app, SAData* data, SAReturn* ret) {
        SADataFRead& args = data->fread;
        StorageData* storage = handle_area(app, args.file);
        // An unknown handle reads 0 bytes, and the reason is left in the handle's error.
        ret->uint16_value =
            storage ? storage->fs_api->file.read(storage, args.file, args.buff, args.bytes_to_read)
                    : 0;
    },
    // FileWrite
    [](Storage* app, SAData* data, SAReturn* ret) {
        SADataFWrite& args = data->fwrite;
        // Write, truncate and sync pass `changes`, so a read-only area denies them and each one
        // moves the area's timestamp.
        StorageData* storage = handle_area(app, args.file, true);
        ret->uint16_value = storage ? storage->fs_api->file.write(storage, args.file, args.buff,
                                                                  args.bytes_to_write)
                                    : 0;
    },
    // FileSeek
    [](Storage* app, SAData* data, SAReturn* ret) {
        SADataFSeek& args = data->fseek;
        StorageData* storage = handle_area(app, args.file);
        ret->bool_value =
            storage && storage->fs_api->file.seek(storage, args.file, args.offset, args.from_start);
    },
    // FileTell
    [](Storage* app, SAData* data, SAReturn* ret) {
        StorageData* storage = handle_area(app, data->file.file);
        ret->uint64_value = storage ? storage->fs_api->file.tell(storage, data->file.file) : 0;
    },
    // FileTruncate
    [](Storage* app, SAData* data, SAReturn* ret) {
        StorageData* storage = handle_area(app, data->file.file, true);
        ret->bool_value = storage && storage->fs_api->file.truncate(storage, data->file.file);
    },
    // FileSize
    [](Storage* app, SAData* data, SAReturn* ret) {
        StorageData* storage = handle_area(app, data->file.file);
        ret->uint64_value = storage ? storage->fs_api->file.size(storage, data->file.file) : 0;
    },
    // FileSync
    [](Storage* app, SAData* data, SAReturn* ret) {
        StorageData* storage = handle_area(app, data->file.file, true);
        ret->bool_value = storage && storage->fs_api->file.sync(storage, data->file.file);
    },
    // FileEof
    [](Storage* app, SAData* data, SAReturn* ret) {
        StorageData* storage = handle_area(app, data->file.file);
        // With no area, the handle reports end of file, so a read loop stops.
        ret->bool_value = !storage || storage->fs_api->file.eof(storage, data->file.file);
    },
    // DirOpen
    [](Storage* app, SAData* data, SAReturn* ret) { ret->bool_value = dir_open(app, data); },
    // DirClose
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->bool_value = handle_close(app, data->file.file, true);
    },
    // DirRead
    [](Storage* app, SAData* data, SAReturn* ret) {
        SADataDRead& args = data->dread;
        StorageData* storage = handle_area(app, args.file);
        ret->bool_value = storage && storage->fs_api->dir.read(storage, args.file, args.fileinfo,
                                                               args.name, args.name_length);
    },
    // DirRewind
    [](Storage* app, SAData* data, SAReturn* ret) {
        StorageData* storage = handle_area(app, data->file.file);
        ret->bool_value = storage && storage->fs_api->dir.rewind(storage, data->file.file);
    },
    // CommonTimestamp
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = common_timestamp(app, data->ctimestamp);
    },
    // CommonStat
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = common_stat(app, data->cstat);
    },
    // CommonRemove
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = common_remove(app, data->path);
    },
    // CommonMkDir
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = common_mkdir(app, data->path);
    },
    // CommonFSInfo
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = common_fs_info(app, data->cfsinfo);
    },
    // SDFormat
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = sd_format(app, data->path);
    },
    // SDMakePartitions
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = sd_make_partitions(app, data->path);
    },
    // SDUnmount
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = sd_mount(app, data->path, false);
    },
    // SDInfo
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = sd_info(app, data->sdinfo);
    },
    // SDStatus
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = sd_status(app, data->path);
    },
    // CommonResolvePath
    [](Storage* app, SAData* data, SAReturn* ret) {
        // Rewrites the caller's string in place and creates the app's data folder, as an open
        // would.
        alias(app, data->cresolvepath.path, data->cresolvepath.thread_id, AppFolder::Ensure);
        ret->bool_value = true;
    },
    // SDMount
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->error_value = sd_mount(app, data->path, true);
    },
    // CommonEquivalentPath
    [](Storage* app, SAData* data, SAReturn* ret) {
        ret->bool_value = common_equivalent_path(app, data->cequivpath);
    },
    // BackupReadOnly
    [](Storage* app, SAData* data, SAReturn* ret) {
        // Only the flag changes here; the checks that read it act on later commands.
        app->storage[ST_BKP].read_only = data->backup_read_only.read_only;
        ret->bool_value = true;
    },
};

}  // namespace

void storage_process_message(Storage* app, StorageMessage* message) {
    // A command number past the table would index out of range, so it stops the system instead.
    tovi_check(message->command < StorageCommandCount);
    kHandlers[message->command](app, message->data, message->return_data);
}
