// Descriptors are keys of an ordered map to storage handles, so the lowest
// free number is the first gap in the keys.

#include "storage_posix.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <map>

#include "storage.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi/core/mutex.h"

namespace {

// Tag for every trace line logged by this file.
constexpr const char* kTag = "StoragePosix";
// Keeps the map below 65535 entries, so the first gap that add_file finds is at most 65534 and
// fits the uint16_t key.
constexpr uint32_t kMaxDescriptors = 65535;

struct StoragePosix {
    Storage* storage;
    // Descriptors may be used from several threads at once.
    ToviMutex* lock;
    // Maps each descriptor number to its open handle. The map is ordered so add_file can walk the
    // keys upward. Entries are added by _open and removed only by _close.
    std::map<uint16_t, File*> files;
};

// Set once by storage_posix_init; every other call here expects it to be set.
StoragePosix* instance = nullptr;

class Guard {
public:
    // Waits without limit for the lock; any status other than ok stops the system through
    // tovi_check.
    Guard() { tovi_check(tovi_mutex_acquire(instance->lock, ToviWaitForever) == ToviStatusOk); }
    ~Guard() { tovi_mutex_release(instance->lock); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Gives `file` the lowest unused descriptor. While walking the keys in order, fd follows them as
// long as they run 0, 1, 2 and so on; the first key that differs marks a gap. Keys {0, 1, 3} give
// 2, keys {0, 1, 2} run out and give 3, and an empty map gives 0.
int add_file(File* file) {
    Guard guard;
    tovi_check(instance->files.size() < kMaxDescriptors);
    uint16_t fd = 0;
    for(const auto& [used, unused] : instance->files) {
        (void)unused;
        if(used != fd) break;
        fd++;
    }
    instance->files.emplace(fd, file);
    return fd;
}

File* find_file(int fd) {
    Guard guard;
    if(!instance || fd < 0 || fd > UINT16_MAX) return nullptr;
    auto found = instance->files.find(static_cast<uint16_t>(fd));
    return found == instance->files.end() ? nullptr : found->second;
}

// Removes the descriptor under the lock before the caller frees the handle, so the number is free
// for the next _open at once.
File* take_file(int fd) {
    Guard guard;
    if(fd < 0 || fd > UINT16_MAX) return nullptr;
    auto found = instance->files.find(static_cast<uint16_t>(fd));
    if(found == instance->files.end()) return nullptr;
    File* file = found->second;
    instance->files.erase(found);
    return file;
}

}  // namespace

extern "C" {

void storage_posix_init(Storage* storage) {
    tovi_check(!instance);
    instance = new StoragePosix{storage, tovi_mutex_alloc(ToviMutexTypeNormal), {}};
}

int _open(const char* path, int flags, ...) {
    tovi_check(instance);
    // Write-only is tested before read-write, so flags with both bits set read as write-only; with
    // neither bit set, the file opens for reading.
    FS_AccessMode access_mode = FSAM_READ;
    if(flags & STORAGE_POSIX_O_WRONLY) {
        access_mode = FSAM_WRITE;
    } else if(flags & STORAGE_POSIX_O_RDWR) {
        access_mode = FSAM_READ_WRITE;
    }
    // Append comes first: "a" opens with create and append, and keeps what
    // the file holds (FSOM_OPEN_APPEND creates a missing file).
    FS_OpenMode open_mode = FSOM_OPEN_EXISTING;
    if(flags & STORAGE_POSIX_O_APPEND) {
        open_mode = FSOM_OPEN_APPEND;
    } else if(flags & STORAGE_POSIX_O_CREAT) {
        open_mode = FSOM_CREATE_ALWAYS;
    } else if(flags & STORAGE_POSIX_O_TRUNC) {
        open_mode = FSOM_CREATE_NEW;
    }
    // If the open fails, the handle is freed here; on success it belongs to the descriptor map
    // until _close.
    File* file = storage_file_alloc(instance->storage);
    if(!storage_file_open(file, path, access_mode, open_mode)) {
        TOVI_LOG_T(kTag,
                   "Failed to open file %s, flags in %d, access_mode %d, open_mode %d, error %d",
                   path, flags, access_mode, open_mode, storage_file_get_error(file));
        storage_file_free(file);
        return -1;
    }
    TOVI_LOG_T(kTag, "Opened file %s, file %p", path, static_cast<void*>(file));
    return add_file(file);
}

int _close(int fd) {
    File* file = take_file(fd);
    TOVI_LOG_T(kTag, "close %p", static_cast<void*>(file));
    if(!file) return -1;
    storage_file_free(file);
    return 0;
}

ssize_t _read(int fd, void* buf, size_t count) {
    File* file = find_file(fd);
    TOVI_LOG_T(kTag, "read %p, count %d", static_cast<void*>(file), static_cast<int>(count));
    if(!file) return -1;
    return static_cast<ssize_t>(storage_file_read(file, buf, count));
}

ssize_t _write(int fd, const void* buf, size_t count) {
    File* file = find_file(fd);
    TOVI_LOG_T(kTag, "write %p, count %d", static_cast<void*>(file), static_cast<int>(count));
    if(!file) return -1;
    return static_cast<ssize_t>(storage_file_write(file, buf, count));
}

off_t _lseek(int fd, off_t pos, int whence) {
    File* file = find_file(fd);
    TOVI_LOG_T(kTag, "lseek %p, pos %d, whence %d", static_cast<void*>(file), static_cast<int>(pos),
               whence);
    if(!file) return -1;
    // Whence 2 with size 100 and pos -30 gives 70, and pos -150 gives 0. Any whence other than 0,
    // 1 or 2 seeks to offset 0 rather than failing.
    int64_t target = 0;
    switch(whence) {
    case 0:
        target = pos;
        break;
    case 1:
        target = static_cast<int64_t>(storage_file_tell(file)) + pos;
        break;
    case 2:
        target = static_cast<int64_t>(storage_file_size(file)) + pos;
        if(target < 0) target = 0;
        break;
    default:
        target = 0;
        break;
    }
    // A target outside what one seek can name fails rather than wrapping.
    if(target < 0 || target > UINT32_MAX) return -1;
    if(!storage_file_seek(file, static_cast<uint32_t>(target), true)) return -1;
    // Returns the target that was asked for, and the caller takes it as the new position.
    return static_cast<off_t>(target);
}

int _fstat(int fd, struct stat* st) {
    File* file = find_file(fd);
    TOVI_LOG_T(kTag, "fstat %p", static_cast<void*>(file));
    if(!file) return -1;
    // Only type and size are filled; every other field reads as zero.
    std::memset(st, 0, sizeof(*st));
    st->st_mode = S_IFREG;
    st->st_size = static_cast<off_t>(storage_file_size(file));
    return 0;
}

int _isatty(int fd) {
    (void)fd;
    // Reports every descriptor as not a terminal.
    return 0;
}

}  // extern "C"
