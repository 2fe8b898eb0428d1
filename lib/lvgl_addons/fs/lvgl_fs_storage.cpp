// LVGL's file-system driver (lv_fs_drv_t) over the storage service's File
// API. LVGL's file and directory handles are storage Files.

#include "lvgl_fs_storage.h"

#include <cstdint>

#include "lvgl.h"
#include "storage.h"
#include "tovi/core/record.h"

namespace {

// LVGL keeps a pointer to the registered driver.
lv_fs_drv_t g_driver;
// Opened only on the first init and kept, so a second init after lv_deinit reuses it.
Storage* g_storage = nullptr;

// Every callback that allocates a File reads the storage from user_data, which
// lvgl_fs_storage_init sets to g_storage.
Storage* storage_of(lv_fs_drv_t* drv) {
    return static_cast<Storage*>(drv->user_data);
}

void* fs_open(lv_fs_drv_t* drv, const char* path, lv_fs_mode_t mode) {
    File* file = storage_file_alloc(storage_of(drv));
    // Only a read-only open maps to FSAM_READ; write and read-write both open for reading and
    // writing, always with FSOM_OPEN_EXISTING.
    FS_AccessMode access = mode == LV_FS_MODE_RD ? FSAM_READ : FSAM_READ_WRITE;
    if(!storage_file_open(file, path, access, FSOM_OPEN_EXISTING)) {
        // The File is freed before returning null, so a failed open leaves LVGL no handle to
        // close.
        storage_file_free(file);
        return nullptr;
    }
    return file;
}

lv_fs_res_t fs_close(lv_fs_drv_t*, void* file_p) {
    auto* file = static_cast<File*>(file_p);
    // The File is freed whether or not the close succeeds, so the handle is dead after this call
    // either way.
    bool closed = storage_file_close(file);
    storage_file_free(file);
    return closed ? LV_FS_RES_OK : LV_FS_RES_HW_ERR;
}

lv_fs_res_t fs_read(lv_fs_drv_t*, void* file_p, void* buf, uint32_t btr, uint32_t* br) {
    *br = static_cast<uint32_t>(storage_file_read(static_cast<File*>(file_p), buf, btr));
    return LV_FS_RES_OK;
}

lv_fs_res_t fs_write(lv_fs_drv_t*, void* file_p, const void* buf, uint32_t btw, uint32_t* bw) {
    *bw = static_cast<uint32_t>(storage_file_write(static_cast<File*>(file_p), buf, btw));
    return LV_FS_RES_OK;
}

lv_fs_res_t fs_seek(lv_fs_drv_t*, void* file_p, uint32_t pos, lv_fs_whence_t whence) {
    auto* file = static_cast<File*>(file_p);
    uint64_t target = 0;
    switch(whence) {
    case LV_FS_SEEK_SET:
        target = pos;
        break;
    case LV_FS_SEEK_CUR:
        // pos is unsigned, so a seek from the current position only moves forward.
        target = storage_file_tell(file) + pos;
        break;
    case LV_FS_SEEK_END: {
        uint64_t size = storage_file_size(file);
        // pos counts back from the end: size 100 and pos 30 give 70, while pos 130 clamps to 0.
        target = pos <= size ? size - pos : 0;
        break;
    }
    default:
        return LV_FS_RES_INV_PARAM;
    }
    // Storage positions are 32 bits.
    if(target > UINT32_MAX) return LV_FS_RES_INV_PARAM;
    return storage_file_seek(file, static_cast<uint32_t>(target), true) ? LV_FS_RES_OK
                                                                        : LV_FS_RES_HW_ERR;
}

lv_fs_res_t fs_tell(lv_fs_drv_t*, void* file_p, uint32_t* pos_p) {
    *pos_p = static_cast<uint32_t>(storage_file_tell(static_cast<File*>(file_p)));
    return LV_FS_RES_OK;
}

void* fs_dir_open(lv_fs_drv_t* drv, const char* path) {
    // The directory handle is a storage File like an open file, and is freed on failure just as in
    // fs_open.
    File* dir = storage_file_alloc(storage_of(drv));
    if(!storage_dir_open(dir, path)) {
        storage_file_free(dir);
        return nullptr;
    }
    return dir;
}

// The next entry's name, cut to `fn_len` bytes with its terminator; after the
// last entry an empty name, as LVGL's drivers end a listing.
lv_fs_res_t fs_dir_read(lv_fs_drv_t*, void* rddir_p, char* fn, uint32_t fn_len) {
    // A zero-length buffer has no room even for the terminator.
    if(fn_len == 0) return LV_FS_RES_INV_PARAM;
    auto* dir = static_cast<File*>(rddir_p);
    // Storage takes a 16-bit length, so larger buffers are clamped: 70000 becomes 65535.
    auto length = static_cast<uint16_t>(fn_len > UINT16_MAX ? UINT16_MAX : fn_len);
    if(storage_dir_read(dir, nullptr, fn, length)) return LV_FS_RES_OK;
    fn[0] = '\0';
    // FSE_NOT_EXIST after the last entry ends the listing with OK; any other error reports a
    // hardware error, also with an empty name.
    return storage_file_get_error(dir) == FSE_NOT_EXIST ? LV_FS_RES_OK : LV_FS_RES_HW_ERR;
}

lv_fs_res_t fs_dir_close(lv_fs_drv_t*, void* rddir_p) {
    auto* dir = static_cast<File*>(rddir_p);
    bool closed = storage_dir_close(dir);
    // Freed whatever the close returned, as in fs_close.
    storage_file_free(dir);
    return closed ? LV_FS_RES_OK : LV_FS_RES_HW_ERR;
}

}  // namespace

extern "C" void lvgl_fs_storage_init(void) {
    if(g_storage == nullptr) g_storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    lv_fs_drv_init(&g_driver);
    g_driver.letter = 'C';
    g_driver.cache_size = 0;
    g_driver.open_cb = fs_open;
    g_driver.close_cb = fs_close;
    g_driver.read_cb = fs_read;
    g_driver.write_cb = fs_write;
    g_driver.seek_cb = fs_seek;
    g_driver.tell_cb = fs_tell;
    g_driver.dir_open_cb = fs_dir_open;
    g_driver.dir_read_cb = fs_dir_read;
    g_driver.dir_close_cb = fs_dir_close;
    g_driver.user_data = g_storage;
    lv_fs_drv_register(&g_driver);
}
