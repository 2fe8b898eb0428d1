#pragma once

// The service's own view: areas, open lists, the driver table.

#include <forward_list>

#include "ff.h"
#include "storage.h"
#include "storage_message.h"
#include "tovi/core/message_queue.h"
#include "tovi/core/pubsub.h"
#include "tovi/core/string.h"

typedef enum {
    ST_BKP = 0,
    ST_EXT = 1,
    ST_MAX = 2,
} StorageType;

typedef enum {
    StorageStatusOK = 0,
    StorageStatusNotReady = 1,
    StorageStatusNotMounted = 2,
    StorageStatusNoFS = 3,
    StorageStatusNotAccessible = 4,
    StorageStatusErrorInternal = 5,
} StorageStatus;

typedef enum {
    FileTypeClosed = 0,
    FileTypeOpenDir = 1,
    FileTypeOpenFile = 2,
} FileType;

struct File {
    uint32_t file_id;
    FileType type;
    FS_Error error_id;
    int32_t internal_error_id;
    Storage* storage;
};

// One open handle of an area.
struct StorageFile {
    File* file;
    void* file_data;  // the driver's FIL or DIR
    ToviString* path;
    uint32_t id;
};

// The driver's private block of an area.
struct StorageExtData {
    FATFS fs;
    char root[4];  // "0:/" or "1:/"
};

struct StorageData;

// How the driver compares two paths: as the same path, or the second as the
// first or a path below it.
typedef enum {
    StoragePathSame,
    StoragePathSameOrBelow,
} StoragePathMatch;

// The driver table; both areas use the same one.
struct FS_Api {
    struct {
        bool (*open)(StorageData*, File*, const char* path, FS_AccessMode, FS_OpenMode);
        bool (*close)(StorageData*, File*);
        uint16_t (*read)(StorageData*, File*, void* buff, uint16_t bytes_to_read);
        uint16_t (*write)(StorageData*, File*, const void* buff, uint16_t bytes_to_write);
        bool (*seek)(StorageData*, File*, uint32_t offset, bool from_start);
        uint64_t (*tell)(StorageData*, File*);
        bool (*truncate)(StorageData*, File*);
        uint64_t (*size)(StorageData*, File*);
        bool (*sync)(StorageData*, File*);
        bool (*eof)(StorageData*, File*);
    } file;
    struct {
        bool (*open)(StorageData*, File*, const char* path);
        bool (*close)(StorageData*, File*);
        bool (*read)(StorageData*, File*, FileInfo*, char* name, uint16_t name_length);
        bool (*rewind)(StorageData*, File*);
    } dir;
    struct {
        FS_Error (*stat)(StorageData*, const char* path, FileInfo*);
        FS_Error (*remove)(StorageData*, const char* path);
        FS_Error (*mkdir)(StorageData*, const char* path);
        FS_Error (*fs_info)(StorageData*, const char* fs_path, uint64_t* total, uint64_t* free);
        // Paths of one area in any spelling: the file system's rules decide
        // which names are the same.
        bool (*equivalent_path)(const char* path1, const char* path2, StoragePathMatch match);
    } common;
    struct {
        FS_Error (*mount)(StorageData*);
        FS_Error (*unmount)(StorageData*);
        FS_Error (*format)(StorageData*);
        FS_Error (*info)(StorageData*, SDInfo*);
        const char* (*prefix)(StorageData*);
    } storage;
};

struct StorageData {
    const FS_Api* fs_api;
    StorageExtData data;
    StorageStatus status;
    std::forward_list<StorageFile> files;
    uint32_t timestamp;
    bool read_only;
};

struct Storage {
    ToviMessageQueue* message_queue;
    StorageData storage[ST_MAX];
    ToviPubSub* pubsub;
    ToviString* path_aliased;
    ToviString* path_storage;
    uint32_t next_file_id;
};

const char* storage_data_status_text(StorageStatus status);
StorageType storage_get_type_by_path(const char* path);
void storage_data_timestamp(StorageData* storage);

// The open list of an area.
StorageFile* storage_file_register(StorageData* storage, File* file, const char* path, uint32_t id);
bool storage_file_unregister(StorageData* storage, File* file);
StorageFile* storage_file_find(StorageData* storage, File* file);
// True when a handle holds `path` in any spelling of it.
bool storage_path_already_open(StorageData* storage, const char* path);

// True when `inner` is `outer` or lies below it, in any spelling of either
// (callers' side; blocks like the other calls).
bool storage_common_path_within(Storage* storage, const char* outer, const char* inner);

// The service's start and its message loop.
Storage* storage_app_alloc(void);
void storage_process_message(Storage* app, StorageMessage* message);
