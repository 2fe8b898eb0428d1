/*
 * Walks a directory tree depth first through a single directory handle, holding the current
 * directory in path. To descend, it pushes the number of entries already read in the parent,
 * closes the handle and opens the child. When a directory runs out, it pops that count, cuts the
 * last path component, reopens the parent and reads past that many entries to resume. The filter
 * only decides which entries are returned; recursion into directories does not depend on it.
 */
#include "dir_walk.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "tovi/core/check.h"

namespace {

// Each name buffer holds up to 255 characters plus the terminator.
constexpr uint16_t kNameLength = 256;

}  // namespace

struct DirWalk {
    File* file;
    ToviString* path;
    // Entries read in each parent before descending, to find the place again.
    std::vector<uint32_t> index_list;
    // Entries read so far in the open directory, counting the one just returned.
    uint32_t current_index;
    bool recursive;
    DirWalkFilterCb filter_cb;
    void* filter_context;
};

namespace {

// Steps 2 to 4: reads until an entry is accepted or the walk ends.
DirWalkResult walk_step(DirWalk* walk, ToviString* return_path, FileInfo* fileinfo) {
    char name[kNameLength];
    while(true) {
        FileInfo info;
        if(storage_dir_read(walk->file, &info, name, kNameLength)) {
            // The count is raised before a descent, so the saved number also skips the directory
            // itself on return.
            walk->current_index++;
            bool accepted = !walk->filter_cb || walk->filter_cb(name, &info, walk->filter_context);
            if(accepted) {
                if(return_path) {
                    tovi_string_printf(return_path, "%s/%s", tovi_string_get_cstr(walk->path),
                                       name);
                }
                if(fileinfo) *fileinfo = info;
            }
            // Directories are entered whether or not the filter accepted them.
            if(file_info_is_dir(&info) && walk->recursive) {
                walk->index_list.push_back(walk->current_index);
                walk->current_index = 0;
                storage_dir_close(walk->file);
                tovi_string_cat_printf(walk->path, "/%s", name);
                storage_dir_open(walk->file, tovi_string_get_cstr(walk->path));
            }
            if(accepted) return DirWalkOK;
            continue;
        }
        // FSE_NOT_EXIST after a failed read marks the end of the directory; any other error ends
        // the walk.
        if(storage_file_get_error(walk->file) != FSE_NOT_EXIST) return DirWalkError;
        if(walk->index_list.empty()) return DirWalkLast;
        uint32_t index = walk->index_list.back();
        walk->index_list.pop_back();
        walk->current_index = 0;
        storage_dir_close(walk->file);
        // Drops "/<name>" to get back to the parent path.
        size_t slash = tovi_string_search_rchar(walk->path, '/', 0);
        if(slash != TOVI_STRING_NOT_FOUND) tovi_string_left(walk->path, slash);
        storage_dir_open(walk->file, tovi_string_get_cstr(walk->path));
        // Example: the parent read "a" and then "sub", so 2 was saved; after "sub" is finished,
        // the walk reads two entries and then continues with the third.
        while(walk->current_index < index) {
            if(!storage_dir_read(walk->file, nullptr, nullptr, 0)) return DirWalkError;
            walk->current_index++;
        }
    }
}

}  // namespace

extern "C" {

DirWalk* dir_walk_alloc(Storage* storage) {
    tovi_check(storage);
    // Placement new builds the vector inside the malloc'd block, so dir_walk_free must run the
    // destructor before free.
    auto* walk = new(malloc(sizeof(DirWalk))) DirWalk{};
    walk->file = storage_file_alloc(storage);
    walk->path = tovi_string_alloc();
    walk->recursive = true;
    return walk;
}

void dir_walk_free(DirWalk* dir_walk) {
    tovi_check(dir_walk);
    storage_file_free(dir_walk->file);
    tovi_string_free(dir_walk->path);
    dir_walk->~DirWalk();
    free(dir_walk);
}

void dir_walk_set_recursive(DirWalk* dir_walk, bool recursive) {
    tovi_check(dir_walk);
    dir_walk->recursive = recursive;
}

void dir_walk_set_filter_cb(DirWalk* dir_walk, DirWalkFilterCb cb, void* context) {
    tovi_check(dir_walk);
    dir_walk->filter_cb = cb;
    dir_walk->filter_context = context;
}

bool dir_walk_open(DirWalk* dir_walk, const char* path) {
    tovi_check(dir_walk);
    tovi_string_set_str(dir_walk->path, path);
    dir_walk->current_index = 0;
    return storage_dir_open(dir_walk->file, path);
}

DirWalkResult dir_walk_read(DirWalk* dir_walk, ToviString* return_path, FileInfo* fileinfo) {
    tovi_check(dir_walk);
    return walk_step(dir_walk, return_path, fileinfo);
}

FS_Error dir_walk_get_error(DirWalk* dir_walk) {
    tovi_check(dir_walk);
    return storage_file_get_error(dir_walk->file);
}

void dir_walk_close(DirWalk* dir_walk) {
    tovi_check(dir_walk);
    if(storage_file_is_open(dir_walk->file)) storage_dir_close(dir_walk->file);
    // Clears the saved parent counts and the path, so the next open starts a fresh walk.
    dir_walk->index_list.clear();
    tovi_string_reset(dir_walk->path);
    dir_walk->current_index = 0;
}

}  // extern "C"
