#pragma once

// The storage service: the only code that enters the SD card's file systems.
// Every call blocks the caller until the service thread has done the work;
// none may be made from an interrupt. A null Storage or File stops the
// system. Paths:
//   "/ext/..."     the main area;
//   "/bkp/..."     the backup area, read-only in normal operation;
//   "/data/..."    "/ext/apps_data/<appid of the calling thread>/...",
//                  created on demand by file open, directory open and mkdir;
//   "/assets/..."  "/ext/apps_assets/<appid of the calling thread>/...".
// Names are looked up as FAT does: ignoring letter case, without trailing
// dots and spaces. One path, in any spelling, is held by at most one handle
// at a time: an open of a held path waits until a handle is closed.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "filesystem_api_defines.h"
#include "storage_sd_api.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/string.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RECORD_STORAGE "storage"

#define STORAGE_EXT_PATH_PREFIX "/ext"
#define STORAGE_BKP_PATH_PREFIX "/bkp"
#define STORAGE_APP_DATA_PATH_PREFIX "/data"
#define STORAGE_APP_ASSETS_PATH_PREFIX "/assets"

#define EXT_PATH(path) STORAGE_EXT_PATH_PREFIX "/" path
#define BKP_PATH(path) STORAGE_BKP_PATH_PREFIX "/" path
#define APP_DATA_PATH(path) STORAGE_APP_DATA_PATH_PREFIX "/" path
#define APP_ASSETS_PATH(path) STORAGE_APP_ASSETS_PATH_PREFIX "/" path

typedef struct Storage Storage;
typedef struct File File;

typedef enum {
    StorageEventTypeFileClose,
    StorageEventTypeDirClose,
} StorageEventType;

typedef struct {
    StorageEventType type;
} StorageEvent;

// Handles. A handle is closed after alloc; free closes an open one.
File* storage_file_alloc(Storage* storage);
void storage_file_free(File* file);
bool storage_file_is_open(File* file);
bool storage_file_is_dir(File* file);
// The result of the last operation on the handle.
FS_Error storage_file_get_error(File* file);
const char* storage_file_get_error_desc(File* file);
const char* storage_error_get_desc(FS_Error error_id);

// Files. Open waits while another handle holds the path. A handle whose open
// failed still holds its path until it is closed or freed.
bool storage_file_open(File* file,
                       const char* path,
                       FS_AccessMode access_mode,
                       FS_OpenMode open_mode);
// The handle is closed afterwards whatever the result.
bool storage_file_close(File* file);
// Bytes moved; fewer than asked at the end of the file or on an error (a
// full area: FSE_DENIED).
size_t storage_file_read(File* file, void* buff, size_t bytes_to_read);
size_t storage_file_write(File* file, const void* buff, size_t bytes_to_write);
// With `from_start` false the offset is added to the current position.
bool storage_file_seek(File* file, uint32_t offset, bool from_start);
uint64_t storage_file_tell(File* file);
// Cuts the file at the current position.
bool storage_file_truncate(File* file);
uint64_t storage_file_size(File* file);
bool storage_file_sync(File* file);
bool storage_file_eof(File* file);
// True when the path exists and is not a directory.
bool storage_file_exists(Storage* storage, const char* path);

// Directories. Read returns false with FSE_NOT_EXIST after the last entry;
// `fileinfo` and `name` may be null; the name is cut to `name_length` bytes
// with its terminator.
bool storage_dir_open(File* file, const char* path);
bool storage_dir_close(File* file);
bool storage_dir_read(File* file, FileInfo* fileinfo, char* name, uint16_t name_length);
bool storage_dir_rewind(File* file);
bool storage_dir_exists(Storage* storage, const char* path);

// Common operations on paths.
FS_Error storage_common_timestamp(Storage* storage, const char* path, uint32_t* timestamp);
FS_Error storage_common_stat(Storage* storage, const char* path, FileInfo* fileinfo);
bool storage_common_exists(Storage* storage, const char* path);
// A file or an empty directory.
FS_Error storage_common_remove(Storage* storage, const char* path);
// One level.
FS_Error storage_common_mkdir(Storage* storage, const char* path);
// Directories are copied with everything below them; an existing target,
// the source's own path included, fails with FSE_EXIST, and a directory
// into itself with FSE_INVALID_NAME.
FS_Error storage_common_copy(Storage* storage, const char* old_path, const char* new_path);
// Copy and remove; replaces an existing file at `new_path`.
FS_Error storage_common_rename(Storage* storage, const char* old_path, const char* new_path);
// `total_space` and `free_space` may be null, `is_read_only` may not.
FS_Error storage_common_fs_info(Storage* storage,
                                const char* fs_path,
                                uint64_t* total_space,
                                uint64_t* free_space,
                                bool* is_read_only);
// Same area and same path in any spelling: doubled separators, "." parts and
// trailing "/" aside, names compared as FAT compares them.
bool storage_common_equivalent_path(Storage* storage, const char* path1, const char* path2);
// Applies the "/data" and "/assets" aliases of the calling thread in place.
void storage_common_resolve_path_and_ensure_app_directory(Storage* storage, ToviString* path);

// True when removed or missing.
bool storage_simply_remove(Storage* storage, const char* path);
// True when created or already there.
bool storage_simply_mkdir(Storage* storage, const char* path);
// A file, or a directory with everything below it.
bool storage_simply_remove_recursive(Storage* storage, const char* path);

// A name in `dirname` that is not taken yet: `filename` itself, or
// `filename` with the first free number from 1 appended when its length is
// below `max_len`.
void storage_get_next_filename(Storage* storage,
                               const char* dirname,
                               const char* filename,
                               const char* fileextension,
                               ToviString* nextfilename,
                               uint8_t max_len);

// The card and its areas.
FS_Error storage_sd_status(Storage* storage, const char* path);
FS_Error storage_sd_info(Storage* storage, const char* path, SDInfo* info);
FS_Error storage_sd_format(Storage* storage, const char* path);
// `path` is "/": repartitions the card and makes both file systems; the
// device must restart afterwards.
FS_Error storage_sd_make_filesystem(Storage* storage, const char* path);
FS_Error storage_sd_mount(Storage* storage, const char* path);
FS_Error storage_sd_unmount(Storage* storage, const char* path);
void storage_backup_set_readonly(Storage* storage, bool read_only);

// StorageEvent after each close of a file or directory handle.
ToviPubSub* storage_get_pubsub(Storage* storage);

// The service thread's body (service table): publishes RECORD_STORAGE and
// never returns.
int32_t storage_srv(void* context);

#ifdef __cplusplus
}
#endif
