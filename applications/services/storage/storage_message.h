/*
 * Defines the record a caller hands to the storage service: a command code, a pointer to that
 * command's argument record, a pointer to the answer and the lock the caller blocks on. SAData and
 * SAReturn are unions, so the command alone decides which member the service reads and which one
 * the caller reads back. Several records hold pointers to caller memory that the service fills in,
 * such as fileinfo, name, timestamp and the space counters. Read and write byte counts are
 * uint16_t, which is why callers split large transfers.
 */
#pragma once

// One request to the service: the caller fills the argument record on its
// own stack and waits on the lock until the service has written the answer.

#include <stdint.h>

#include "storage.h"
#include "tovi/core/api_lock.h"
#include "tovi/core/thread.h"

typedef enum {
    StorageCommandFileOpen,
    StorageCommandFileClose,
    StorageCommandFileRead,
    StorageCommandFileWrite,
    StorageCommandFileSeek,
    StorageCommandFileTell,
    StorageCommandFileTruncate,
    StorageCommandFileSize,
    StorageCommandFileSync,
    StorageCommandFileEof,
    StorageCommandDirOpen,
    StorageCommandDirClose,
    StorageCommandDirRead,
    StorageCommandDirRewind,
    StorageCommandCommonTimestamp,
    StorageCommandCommonStat,
    StorageCommandCommonRemove,
    StorageCommandCommonMkDir,
    StorageCommandCommonFSInfo,
    StorageCommandSDFormat,
    StorageCommandSDMakePartitions,
    StorageCommandSDUnmount,
    StorageCommandSDInfo,
    StorageCommandSDStatus,
    StorageCommandCommonResolvePath,
    StorageCommandSDMount,
    StorageCommandCommonEquivalentPath,
    StorageCommandBackupReadOnly,
    // Not a command: it equals the number of commands above it.
    StorageCommandCount,
} StorageCommand;

typedef struct {
    File* file;
    const char* path;
    FS_AccessMode access_mode;
    FS_OpenMode open_mode;
    ToviThreadId thread_id;
} SADataFOpen;

// bytes_to_read is at most 65535, and the buffer must hold that many bytes.
typedef struct {
    File* file;
    void* buff;
    uint16_t bytes_to_read;
} SADataFRead;

typedef struct {
    File* file;
    const void* buff;
    uint16_t bytes_to_write;
} SADataFWrite;

typedef struct {
    File* file;
    uint32_t offset;
    bool from_start;
} SADataFSeek;

typedef struct {
    File* file;
    const char* path;
    ToviThreadId thread_id;
} SADataDOpen;

// name receives the entry name into a caller buffer described by name_length.
typedef struct {
    File* file;
    FileInfo* fileinfo;
    char* name;
    uint16_t name_length;
} SADataDRead;

typedef struct {
    const char* path;
    uint32_t* timestamp;
    ToviThreadId thread_id;
} SADataCTimestamp;

typedef struct {
    const char* path;
    FileInfo* fileinfo;
    ToviThreadId thread_id;
} SADataCStat;

typedef struct {
    const char* fs_path;
    uint64_t* total_space;
    uint64_t* free_space;
    bool* is_read_only;
    ToviThreadId thread_id;
} SADataCFSInfo;

typedef struct {
    ToviString* path;
    ToviThreadId thread_id;
} SADataCResolvePath;

// check_subdir false asks whether the paths are the same; true asks whether path2 is path1 or
// below it.
typedef struct {
    const char* path1;
    const char* path2;
    bool check_subdir;
    ToviThreadId thread_id;
} SADataCEquivPath;

typedef struct {
    const char* path;
    SDInfo* info;
    ToviThreadId thread_id;
} SADataSDInfo;

typedef struct {
    const char* path;
    ToviThreadId thread_id;
} SADataPath;

typedef struct {
    File* file;
} SADataFile;

typedef struct {
    bool read_only;
} SADataBackupReadOnly;

// Only the member matching the command is set; the rest of the union is left as it was on the
// caller's stack.
typedef union {
    SADataFOpen fopen;
    SADataFRead fread;
    SADataFWrite fwrite;
    SADataFSeek fseek;
    SADataDOpen dopen;
    SADataDRead dread;
    SADataCTimestamp ctimestamp;
    SADataCStat cstat;
    SADataCFSInfo cfsinfo;
    SADataCResolvePath cresolvepath;
    SADataCEquivPath cequivpath;
    SADataSDInfo sdinfo;
    SADataPath path;
    SADataFile file;
    SADataBackupReadOnly backup_read_only;
} SAData;

// Read and write answer in uint16_value, tell and size in uint64_value, most path commands in
// error_value, and opens and checks in bool_value.
typedef union {
    bool bool_value;
    uint16_t uint16_value;
    uint64_t uint64_value;
    FS_Error error_value;
    const char* cstring_value;
} SAReturn;

typedef struct {
    ToviApiLock lock;
    StorageCommand command;
    SAData* data;
    SAReturn* return_data;
} StorageMessage;
