// The callers' side: each call becomes one message (reads and writes one per
// 65535 bytes) and waits for the service's answer.

#include <cstdint>
#include <cstdlib>

#include "storage_i.h"
#include "tovi/core/check.h"
#include "tovi/core/event_flag.h"
#include "tovi/core/log.h"
#include "tovi/core/message_queue.h"

namespace {

constexpr const char* kTag = "StorageApi";
// Largest byte count one read or write message can carry, since SADataFRead and SADataFWrite hold
// it in a uint16_t.
constexpr size_t kMaxChunk = UINT16_MAX;
// Bit that on_close_event sets in the waiter's event flag.
constexpr uint32_t kEventClosed = 1U << 0;
constexpr uintptr_t kRamStart = 0x20000000;

// Used only for log text: addresses are printed relative to kRamStart.
const void* ram_offset(const void* pointer) {
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(pointer) - kRamStart);
}

// Runs one command synchronously. The message, the argument record it points to and the answer all
// live on the caller's stack. They stay valid because this function does not return until the
// service has released the lock. Neither the queue put nor the lock wait has a timeout. The answer
// starts zeroed, and the caller reads whichever union member its command fills.
SAReturn send(Storage* storage, StorageCommand command, SAData* data) {
    tovi_check(storage);
    SAReturn answer = {};
    StorageMessage message = {tovi_api_lock_alloc_locked(), command, data, &answer};
    tovi_check(tovi_message_queue_put(storage->message_queue, &message, ToviWaitForever) ==
               ToviStatusOk);
    tovi_api_lock_wait_unlock_and_free(message.lock);
    return answer;
}

ToviThreadId caller() {
    return tovi_thread_get_current_id();
}

// Any file or directory close on this storage, by any handle and for any path, sets the bit. The
// waiter cannot tell which path was freed, so it simply tries again.
void on_close_event(const void* message, void* context) {
    const auto* event = static_cast<const StorageEvent*>(message);
    if(event->type == StorageEventTypeFileClose || event->type == StorageEventTypeDirClose) {
        tovi_event_flag_set(static_cast<ToviEventFlag*>(context), kEventClosed);
    }
}

// Sends an open and, while another handle holds the path, sleeps until some
// handle is closed and sends it again.
bool open_waiting(File* file, StorageCommand command, SAData* data) {
    // The flag and the subscription exist before the first attempt. A close that lands between a
    // refused open and the wait therefore leaves the bit set instead of being missed.
    ToviEventFlag* closed = tovi_event_flag_alloc();
    ToviPubSubSubscription* subscription =
        tovi_pubsub_subscribe(file->storage->pubsub, on_close_event, closed);
    bool opened;
    while(true) {
        opened = send(file->storage, command, data).bool_value;
        // Only FSE_ALREADY_OPEN, written into file->error_id by the service, leads to another try;
        // success or any other error returns at once. If no close is ever published, the wait
        // lasts forever.
        if(opened || file->error_id != FSE_ALREADY_OPEN) break;
        tovi_event_flag_wait(closed, kEventClosed, ToviFlagWaitAny, ToviWaitForever);
    }
    tovi_pubsub_unsubscribe(file->storage->pubsub, subscription);
    tovi_event_flag_free(closed);
    return opened;
}

// A handle open as a directory given to a file call, or the other way
// round, would have the driver read one kind of object as the other.
File* file_handle(File* file) {
    tovi_check(file);
    // Only the opposite open kind crashes; a closed handle passes both this check and dir_handle.
    if(file->type == FileTypeOpenDir) tovi_crash("File call on a directory handle");
    return file;
}

File* dir_handle(File* file) {
    tovi_check(file);
    if(file->type == FileTypeOpenFile) tovi_crash("Directory call on a file handle");
    return file;
}

SAReturn send_file(File* file, StorageCommand command) {
    SAData data;
    data.file.file = file;
    return send(file->storage, command, &data);
}

// Path commands also carry the calling thread's id next to the path.
SAReturn send_path(Storage* storage, StorageCommand command, const char* path) {
    SAData data;
    data.path = {path, caller()};
    return send(storage, command, &data);
}

}  // namespace

extern "C" {

// Handles start closed; only type and storage are set here.
File* storage_file_alloc(Storage* storage) {
    tovi_check(storage);
    auto* file = static_cast<File*>(malloc(sizeof(File)));
    file->type = FileTypeClosed;
    file->storage = storage;
    TOVI_LOG_T(kTag, "File/Dir %p alloc", ram_offset(file));
    return file;
}

// An open handle is closed through the service before its memory is released, so freeing needs no
// prior close.
void storage_file_free(File* file) {
    tovi_check(file);
    if(file->type == FileTypeOpenDir) {
        storage_dir_close(file);
    } else if(file->type == FileTypeOpenFile) {
        storage_file_close(file);
    }
    TOVI_LOG_T(kTag, "File/Dir %p free", ram_offset(file));
    free(file);
}

bool storage_file_is_open(File* file) {
    tovi_check(file);
    return file->type != FileTypeClosed;
}

bool storage_file_is_dir(File* file) {
    tovi_check(file);
    return file->type == FileTypeOpenDir;
}

FS_Error storage_file_get_error(File* file) {
    tovi_check(file);
    return file->error_id;
}

const char* storage_file_get_error_desc(File* file) {
    return filesystem_api_error_get_desc(storage_file_get_error(file));
}

const char* storage_error_get_desc(FS_Error error_id) {
    return filesystem_api_error_get_desc(error_id);
}

// type is set before the request and is not reset when the open fails, so a failed open still
// leaves the handle counted as open. Closing it or storage_file_free resets it. A path held by
// another handle makes this block until some handle closes, then the open is sent again.
bool storage_file_open(File* file,
                       const char* path,
                       FS_AccessMode access_mode,
                       FS_OpenMode open_mode) {
    file_handle(file);
    tovi_check(path);
    file->type = FileTypeOpenFile;
    SAData data;
    data.fopen = {file, path, access_mode, open_mode, caller()};
    bool opened = open_waiting(file, StorageCommandFileOpen, &data);
    TOVI_LOG_T(kTag, "File %p - %p open (%s)", ram_offset(file),
               reinterpret_cast<const void*>(uintptr_t{file->file_id}), path);
    return opened;
}

// The handle is marked closed whatever the service answers.
bool storage_file_close(File* file) {
    bool closed = send_file(file_handle(file), StorageCommandFileClose).bool_value;
    TOVI_LOG_T(kTag, "File %p - %p closed", ram_offset(file),
               reinterpret_cast<const void*>(uintptr_t{file->file_id}));
    file->type = FileTypeClosed;
    return closed;
}

// Splits the request into messages of at most kMaxChunk bytes and adds up what each returns. A
// chunk shorter than asked or an error on the handle stops the loop. Example: 150000 bytes go out
// as 65535, 65535 and 18930. If the file holds only 100000, the second message returns 34465 and
// the total is 100000.
size_t storage_file_read(File* file, void* buff, size_t bytes_to_read) {
    file_handle(file);
    auto* bytes = static_cast<uint8_t*>(buff);
    size_t total = 0;
    while(total < bytes_to_read) {
        auto chunk = static_cast<uint16_t>(std::min(bytes_to_read - total, kMaxChunk));
        SAData data;
        data.fread = {file, bytes + total, chunk};
        uint16_t read = send(file->storage, StorageCommandFileRead, &data).uint16_value;
        total += read;
        if(file->error_id != FSE_OK || read < chunk) break;
    }
    return total;
}

// Same chunking as storage_file_read. A short write or an error on the handle stops it, and the
// count written so far is returned.
size_t storage_file_write(File* file, const void* buff, size_t bytes_to_write) {
    file_handle(file);
    const auto* bytes = static_cast<const uint8_t*>(buff);
    size_t total = 0;
    while(total < bytes_to_write) {
        auto chunk = static_cast<uint16_t>(std::min(bytes_to_write - total, kMaxChunk));
        SAData data;
        data.fwrite = {file, bytes + total, chunk};
        uint16_t written = send(file->storage, StorageCommandFileWrite, &data).uint16_value;
        total += written;
        if(file->error_id != FSE_OK || written < chunk) break;
    }
    return total;
}

// offset is a uint32_t, so one seek from the start reaches at most 4 GiB minus one.
bool storage_file_seek(File* file, uint32_t offset, bool from_start) {
    file_handle(file);
    SAData data;
    data.fseek = {file, offset, from_start};
    return send(file->storage, StorageCommandFileSeek, &data).bool_value;
}

uint64_t storage_file_tell(File* file) {
    return send_file(file_handle(file), StorageCommandFileTell).uint64_value;
}

bool storage_file_truncate(File* file) {
    return send_file(file_handle(file), StorageCommandFileTruncate).bool_value;
}

uint64_t storage_file_size(File* file) {
    return send_file(file_handle(file), StorageCommandFileSize).uint64_value;
}

bool storage_file_sync(File* file) {
    return send_file(file_handle(file), StorageCommandFileSync).bool_value;
}

bool storage_file_eof(File* file) {
    return send_file(file_handle(file), StorageCommandFileEof).bool_value;
}

// Any stat error gives false, as does a directory.
bool storage_file_exists(Storage* storage, const char* path) {
    FileInfo info;
    return storage_common_stat(storage, path, &info) == FSE_OK && !file_info_is_dir(&info);
}

// Same open flow as storage_file_open: the handle is marked as a directory first, and open_waiting
// retries while the path is held.
bool storage_dir_open(File* file, const char* path) {
    dir_handle(file);
    tovi_check(path);
    file->type = FileTypeOpenDir;
    SAData data;
    data.dopen = {file, path, caller()};
    bool opened = open_waiting(file, StorageCommandDirOpen, &data);
    TOVI_LOG_T(kTag, "Dir %p - %p open (%s)", ram_offset(file),
               reinterpret_cast<const void*>(uintptr_t{file->file_id}), path);
    return opened;
}

bool storage_dir_close(File* file) {
    bool closed = send_file(dir_handle(file), StorageCommandDirClose).bool_value;
    TOVI_LOG_T(kTag, "Dir %p - %p closed", ram_offset(file),
               reinterpret_cast<const void*>(uintptr_t{file->file_id}));
    file->type = FileTypeClosed;
    return closed;
}

// False means the listing ended or an error occurred. storage_file_get_error tells them apart, and
// storage_simply_remove_recursive takes FSE_NOT_EXIST as the end.
bool storage_dir_read(File* file, FileInfo* fileinfo, char* name, uint16_t name_length) {
    dir_handle(file);
    SAData data;
    data.dread = {file, fileinfo, name, name_length};
    return send(file->storage, StorageCommandDirRead, &data).bool_value;
}

bool storage_dir_rewind(File* file) {
    return send_file(dir_handle(file), StorageCommandDirRewind).bool_value;
}

bool storage_dir_exists(Storage* storage, const char* path) {
    FileInfo info;
    return storage_common_stat(storage, path, &info) == FSE_OK && file_info_is_dir(&info);
}

FS_Error storage_common_timestamp(Storage* storage, const char* path, uint32_t* timestamp) {
    tovi_check(timestamp);
    SAData data;
    data.ctimestamp = {path, timestamp, caller()};
    return send(storage, StorageCommandCommonTimestamp, &data).error_value;
}

FS_Error storage_common_stat(Storage* storage, const char* path, FileInfo* fileinfo) {
    SAData data;
    data.cstat = {path, fileinfo, caller()};
    return send(storage, StorageCommandCommonStat, &data).error_value;
}

// No FileInfo is passed; only the stat result matters.
bool storage_common_exists(Storage* storage, const char* path) {
    return storage_common_stat(storage, path, nullptr) == FSE_OK;
}

FS_Error storage_common_remove(Storage* storage, const char* path) {
    return send_path(storage, StorageCommandCommonRemove, path).error_value;
}

FS_Error storage_common_mkdir(Storage* storage, const char* path) {
    return send_path(storage, StorageCommandCommonMkDir, path).error_value;
}

FS_Error storage_common_fs_info(Storage* storage,
                                const char* fs_path,
                                uint64_t* total_space,
                                uint64_t* free_space,
                                bool* is_read_only) {
    tovi_check(is_read_only);
    SAData data;
    data.cfsinfo = {fs_path, total_space, free_space, is_read_only, caller()};
    return send(storage, StorageCommandCommonFSInfo, &data).error_value;
}

// check_subdir false asks whether both name the same path. storage_common_path_within sends the
// same command with check_subdir true.
bool storage_common_equivalent_path(Storage* storage, const char* path1, const char* path2) {
    SAData data;
    data.cequivpath = {path1, path2, false, caller()};
    return send(storage, StorageCommandCommonEquivalentPath, &data).bool_value;
}

// path is passed as a string object the service may change; the answer is not read.
void storage_common_resolve_path_and_ensure_app_directory(Storage* storage, ToviString* path) {
    SAData data;
    data.cresolvepath = {path, caller()};
    send(storage, StorageCommandCommonResolvePath, &data);
}

// A path that is already missing counts as removed.
bool storage_simply_remove(Storage* storage, const char* path) {
    FS_Error error = storage_common_remove(storage, path);
    return error == FSE_OK || error == FSE_NOT_EXIST;
}

// A path that already exists counts as made.
bool storage_simply_mkdir(Storage* storage, const char* path) {
    FS_Error error = storage_common_mkdir(storage, path);
    return error == FSE_OK || error == FSE_EXIST;
}

FS_Error storage_sd_status(Storage* storage, const char* path) {
    return send_path(storage, StorageCommandSDStatus, path).error_value;
}

FS_Error storage_sd_info(Storage* storage, const char* path, SDInfo* info) {
    tovi_check(info);
    SAData data;
    data.sdinfo = {path, info, caller()};
    return send(storage, StorageCommandSDInfo, &data).error_value;
}

FS_Error storage_sd_format(Storage* storage, const char* path) {
    return send_path(storage, StorageCommandSDFormat, path).error_value;
}

FS_Error storage_sd_make_filesystem(Storage* storage, const char* path) {
    return send_path(storage, StorageCommandSDMakePartitions, path).error_value;
}

FS_Error storage_sd_mount(Storage* storage, const char* path) {
    return send_path(storage, StorageCommandSDMount, path).error_value;
}

FS_Error storage_sd_unmount(Storage* storage, const char* path) {
    return send_path(storage, StorageCommandSDUnmount, path).error_value;
}

// The answer is not read, so this cannot report failure.
void storage_backup_set_readonly(Storage* storage, bool read_only) {
    SAData data;
    data.backup_read_only = {read_only};
    send(storage, StorageCommandBackupReadOnly, &data);
}

ToviPubSub* storage_get_pubsub(Storage* storage) {
    tovi_check(storage);
    return storage->pubsub;
}

}  // extern "C"

// Argument order matters: true when inner is outer or below it, not the other way round. copy_tree
// uses it to refuse copying a directory into itself.
bool storage_common_path_within(Storage* storage, const char* outer, const char* inner) {
    SAData data;
    data.cequivpath = {outer, inner, true, caller()};
    return send(storage, StorageCommandCommonEquivalentPath, &data).bool_value;
}
