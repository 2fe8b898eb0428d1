// Operations made of several service calls, run in the caller's thread.

#include <cstring>

#include "dir_walk.h"
#include "storage_i.h"
#include "stream/file_stream.h"
#include "tovi/core/check.h"

namespace {

constexpr uint16_t kNameLength = 256;

// Copies one regular file: the source is opened for reading and the target with FSOM_CREATE_NEW,
// then stream_copy_full moves the whole content. The target is opened only after the source
// opened. Both streams are freed on every path.
FS_Error copy_file(Storage* storage, const char* old_path, const char* new_path) {
    // The target is the source, which exists. Opening it for writing would
    // wait for ever for the source's own handle to close.
    if(storage_common_equivalent_path(storage, old_path, new_path)) return FSE_EXIST;
    Stream* from = file_stream_alloc(storage);
    Stream* to = file_stream_alloc(storage);
    FS_Error error = FSE_OK;
    // The && keeps the target untouched when the source cannot be opened.
    if(file_stream_open(from, old_path, FSAM_READ, FSOM_OPEN_EXISTING) &&
       file_stream_open(to, new_path, FSAM_WRITE, FSOM_CREATE_NEW)) {
        stream_copy_full(from, to);
    }
    // The source stream's error is checked first, so a source error hides any target error.
    error = file_stream_get_error(from);
    if(error == FSE_OK) error = file_stream_get_error(to);
    stream_free(from);
    stream_free(to);
    return error;
}

// Copies a directory tree. The target directory is made first, then every entry the walker yields
// is recreated under new_path. A target that already exists makes that first mkdir fail
// (storage_simply_mkdir shows FSE_EXIST is the answer for that), so nothing is copied onto an
// existing directory. The first error from mkdir, copy_file or the walker stops the loop and is
// returned. Whatever was already copied stays.
FS_Error copy_tree(Storage* storage, const char* old_path, const char* new_path) {
    // A copy into itself would walk into what it writes and never end.
    if(storage_common_path_within(storage, old_path, new_path)) return FSE_INVALID_NAME;
    FS_Error error = storage_common_mkdir(storage, new_path);
    if(error != FSE_OK) return error;
    DirWalk* walk = dir_walk_alloc(storage);
    ToviString* path = tovi_string_alloc();
    ToviString* target = tovi_string_alloc();
    // Each walked path must start with old_path exactly as spelled, since its first
    // strlen(old_path) characters are cut off below.
    size_t prefix = std::strlen(old_path);
    if(!dir_walk_open(walk, old_path)) error = dir_walk_get_error(walk);
    FileInfo info;
    while(error == FSE_OK) {
        DirWalkResult result = dir_walk_read(walk, path, &info);
        if(result == DirWalkLast) break;
        if(result == DirWalkError) {
            error = dir_walk_get_error(walk);
            break;
        }
        // Example: old_path "/ext/a" (prefix 6), walked path "/ext/a/b/c.txt" and new_path
        // "/ext/z" give target "/ext/z/b/c.txt".
        tovi_string_printf(target, "%s%s", new_path, tovi_string_get_cstr(path) + prefix);
        if(file_info_is_dir(&info)) {
            error = storage_common_mkdir(storage, tovi_string_get_cstr(target));
        } else {
            error = copy_file(storage, tovi_string_get_cstr(path), tovi_string_get_cstr(target));
        }
    }
    tovi_string_free(target);
    tovi_string_free(path);
    dir_walk_free(walk);
    return error;
}

}  // namespace

extern "C" {

// The copy is chosen by what the source is. A stat error is returned as is, a directory goes to
// copy_tree and anything else to copy_file.
FS_Error storage_common_copy(Storage* storage, const char* old_path, const char* new_path) {
    FileInfo info;
    FS_Error error = storage_common_stat(storage, old_path, &info);
    if(error != FSE_OK) return error;
    if(file_info_is_dir(&info)) return copy_tree(storage, old_path, new_path);
    return copy_file(storage, old_path, new_path);
}

// Renames by copying old_path to new_path and then removing old_path with
// storage_simply_remove_recursive; nothing is moved in place. A missing source gives
// FSE_INVALID_NAME. A directory may not be renamed onto an existing file or onto itself. A file
// renamed onto itself returns FSE_OK with nothing done.
FS_Error storage_common_rename(Storage* storage, const char* old_path, const char* new_path) {
    if(!storage_common_exists(storage, old_path)) return FSE_INVALID_NAME;
    bool equivalent = storage_common_equivalent_path(storage, old_path, new_path);
    if(storage_dir_exists(storage, old_path)) {
        if(storage_file_exists(storage, new_path) || equivalent) return FSE_INVALID_NAME;
    } else if(equivalent) {
        return FSE_OK;
    }
    // An existing file at the target is removed before copying. An existing directory there is
    // left, and it makes copy_tree's mkdir fail.
    if(storage_file_exists(storage, new_path)) storage_common_remove(storage, new_path);
    FS_Error error = storage_common_copy(storage, old_path, new_path);
    // If the copy fails, the source is kept. If the copy succeeds but the source cannot be fully
    // removed, the answer is FSE_INTERNAL, and both trees may remain, the source possibly in part.
    if(error != FSE_OK) return error;
    return storage_simply_remove_recursive(storage, old_path) ? FSE_OK : FSE_INTERNAL;
}

// Removes path and everything below it without recursion or a stack. current holds the directory
// being worked on. It grows by one "/name" when a subdirectory is found and shrinks back at its
// last '/' after that directory is removed. Each pass reopens current from its first entry,
// deletes plain entries and descends at the first subdirectory it sees. Example with /ext/a
// holding b/f: pass one descends to /ext/a/b. Pass two removes f, then b, and returns to /ext/a.
// Pass three finds it empty, removes it and returns true.
bool storage_simply_remove_recursive(Storage* storage, const char* path) {
    tovi_check(path);
    // Whatever storage_simply_remove can delete at once, or that does not exist, needs no walk.
    if(storage_simply_remove(storage, path)) return true;
    File* dir = storage_file_alloc(storage);
    ToviString* current = tovi_string_alloc_set_str(path);
    ToviString* entry_path = tovi_string_alloc();
    char name[kNameLength + 1];
    bool removed = false;
    while(true) {
        // A failed open still leaves the handle marked as an open directory, so it is closed here
        // before giving up with false.
        if(!storage_dir_open(dir, tovi_string_get_cstr(current))) {
            storage_dir_close(dir);
            break;
        }
        bool descended = false;
        bool failed = false;
        FileInfo info;
        while(storage_dir_read(dir, &info, name, kNameLength)) {
            if(file_info_is_dir(&info)) {
                // Reading stops at the first subdirectory. The parent's remaining entries are seen
                // again when the walk comes back up and reopens it.
                tovi_string_cat_printf(current, "/%s", name);
                descended = true;
                break;
            }
            tovi_string_printf(entry_path, "%s/%s", tovi_string_get_cstr(current), name);
            // An entry that stays (an open file) ends the walk: the tree
            // cannot be removed, and going on would spin on it.
            if(!storage_simply_remove(storage, tovi_string_get_cstr(entry_path))) {
                failed = true;
                break;
            }
        }
        // A read loop that ended on its own counts as the end of the listing only when the handle
        // reports FSE_NOT_EXIST. Any other error counts as a failure.
        if(!descended && !failed && storage_file_get_error(dir) != FSE_NOT_EXIST) failed = true;
        // The handle is closed on every way out of a pass, before current is removed or another
        // directory is opened with it.
        storage_dir_close(dir);
        if(failed) break;
        if(descended) continue;
        if(!storage_simply_remove(storage, tovi_string_get_cstr(current))) break;
        // Reaching the starting path, compared as exact text, means the whole tree is gone.
        if(tovi_string_equal_str(current, path)) {
            removed = true;
            break;
        }
        // current is longer than path here and only ever grew by "/name", so a '/' is found, and
        // cutting at it yields the parent directory.
        size_t slash = tovi_string_search_rchar(current, '/', 0);
        tovi_check(slash != TOVI_STRING_NOT_FOUND);
        tovi_string_left(current, slash);
    }
    tovi_string_free(entry_path);
    tovi_string_free(current);
    storage_file_free(dir);
    return removed;
}

void storage_get_next_filename(Storage* storage,
                               const char* dirname,
                               const char* filename,
                               const char* fileextension,
                               ToviString* nextfilename,
                               uint8_t max_len) {
    tovi_check(nextfilename);
    ToviString* candidate = tovi_string_alloc_printf("%s/%s%s", dirname, filename, fileextension);
    uint32_t number = 0;
    while(storage_common_stat(storage, tovi_string_get_cstr(candidate), nullptr) == FSE_OK) {
        number++;
        tovi_string_printf(candidate, "%s/%s%lu%s", dirname, filename,
                           static_cast<unsigned long>(number), fileextension);
    }
    // The number is added only when some name was taken and filename is shorter than max_len;
    // otherwise filename is used unchanged.
    if(number > 0 && std::strlen(filename) < max_len) {
        tovi_string_printf(nextfilename, "%s%lu", filename, static_cast<unsigned long>(number));
    } else {
        tovi_string_set_str(nextfilename, filename);
    }
    tovi_string_free(candidate);
}

}  // extern "C"
