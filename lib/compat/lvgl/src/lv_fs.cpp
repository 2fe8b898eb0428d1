/*
 * Keeps a registry of file system drivers keyed by drive letter and forwards file and directory
 * calls to their callbacks. lv_fs_open and lv_fs_dir_open pick a driver from the path's letter
 * prefix and check that it is ready. They then store the driver and the handle it returned in the
 * caller's object. Read, write, seek, tell and close go through that stored driver. Closing clears
 * the object, so a closed or never opened object is rejected with INV_PARAM. The registry is the
 * vector in the shared state from lv::g().
 */
#include "lv_fs.h"

#include <cctype>

#include "lv_internal.h"

namespace {

// "X:rest" names driver X with path "rest"; anything else goes to the
// default drive unchanged.
lv_fs_drv_t* resolve(const char* path, const char** real_path) {
    char letter = LV_FS_DEFAULT_DRIVE_LETTER;
    *real_path = path;
    // Only an uppercase letter followed by a colon names a drive: "C:/a.txt" gives driver C and
    // "/a.txt", while "c:/a.txt" goes whole to the default drive.
    if(path[0] != '\0' && std::isupper(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        letter = path[0];
        *real_path = path + 2;
    }
    lv_fs_drv_t* drv = lv_fs_get_drv(letter);
    // A driver whose ready callback says no is returned as null, the same as an unregistered
    // letter.
    if(drv && drv->ready_cb && !drv->ready_cb(drv)) return nullptr;
    return drv;
}

}  // namespace

// Zeroes every field, so any callback left unset reports NOT_IMP and a null ready callback means
// always ready.
void lv_fs_drv_init(lv_fs_drv_t* drv) {
    *drv = {};
}

void lv_fs_drv_register(lv_fs_drv_t* drv) {
    // The pointer is stored, so the driver must outlive its registration.
    lv::g().fs_drivers.push_back(drv);
}

lv_fs_drv_t* lv_fs_get_drv(char letter) {
    // Duplicates are not removed; the first registered driver with the letter wins.
    for(lv_fs_drv_t* d : lv::g().fs_drivers) {
        if(d->letter == letter) return d;
    }
    return nullptr;
}

bool lv_fs_is_ready(char letter) {
    lv_fs_drv_t* d = lv_fs_get_drv(letter);
    return d && (d->ready_cb == nullptr || d->ready_cb(d));
}

lv_fs_res_t lv_fs_open(lv_fs_file_t* file_p, const char* path, lv_fs_mode_t mode) {
    *file_p = {};
    if(path == nullptr) return LV_FS_RES_INV_PARAM;
    const char* real = nullptr;
    lv_fs_drv_t* drv = resolve(path, &real);
    // Covers both an unregistered letter and a driver that is not ready.
    if(drv == nullptr) return LV_FS_RES_NOT_EX;
    if(drv->open_cb == nullptr) return LV_FS_RES_NOT_IMP;
    void* f = drv->open_cb(drv, real, mode);
    // A null handle carries no reason, so UNKNOWN is returned.
    if(f == nullptr) return LV_FS_RES_UNKNOWN;
    file_p->drv = drv;
    file_p->file_d = f;
    return LV_FS_RES_OK;
}

lv_fs_res_t lv_fs_close(lv_fs_file_t* file_p) {
    if(file_p->drv == nullptr) return LV_FS_RES_INV_PARAM;
    // The object is cleared whatever close returns, so a second close gets INV_PARAM.
    lv_fs_res_t res = file_p->drv->close_cb ? file_p->drv->close_cb(file_p->drv, file_p->file_d)
                                            : LV_FS_RES_NOT_IMP;
    *file_p = {};
    return res;
}

lv_fs_res_t lv_fs_read(lv_fs_file_t* file_p, void* buf, uint32_t btr, uint32_t* br) {
    uint32_t dummy = 0;
    // br may be null, and the count then goes to a local; it is zeroed before any check so callers
    // see 0 on every failure.
    if(br == nullptr) br = &dummy;
    *br = 0;
    if(file_p->drv == nullptr) return LV_FS_RES_INV_PARAM;
    if(file_p->drv->read_cb == nullptr) return LV_FS_RES_NOT_IMP;
    return file_p->drv->read_cb(file_p->drv, file_p->file_d, buf, btr, br);
}

lv_fs_res_t lv_fs_write(lv_fs_file_t* file_p, const void* buf, uint32_t btw, uint32_t* bw) {
    uint32_t dummy = 0;
    // Same as lv_fs_read: a null bw is allowed, and the count is 0 on every failure.
    if(bw == nullptr) bw = &dummy;
    *bw = 0;
    if(file_p->drv == nullptr) return LV_FS_RES_INV_PARAM;
    if(file_p->drv->write_cb == nullptr) return LV_FS_RES_NOT_IMP;
    return file_p->drv->write_cb(file_p->drv, file_p->file_d, buf, btw, bw);
}

lv_fs_res_t lv_fs_seek(lv_fs_file_t* file_p, uint32_t pos, lv_fs_whence_t whence) {
    if(file_p->drv == nullptr) return LV_FS_RES_INV_PARAM;
    if(file_p->drv->seek_cb == nullptr) return LV_FS_RES_NOT_IMP;
    return file_p->drv->seek_cb(file_p->drv, file_p->file_d, pos, whence);
}

lv_fs_res_t lv_fs_tell(lv_fs_file_t* file_p, uint32_t* pos) {
    if(file_p->drv == nullptr) return LV_FS_RES_INV_PARAM;
    if(file_p->drv->tell_cb == nullptr) return LV_FS_RES_NOT_IMP;
    return file_p->drv->tell_cb(file_p->drv, file_p->file_d, pos);
}

lv_fs_res_t lv_fs_dir_open(lv_fs_dir_t* rddir_p, const char* path) {
    *rddir_p = {};
    if(path == nullptr) return LV_FS_RES_INV_PARAM;
    const char* real = nullptr;
    lv_fs_drv_t* drv = resolve(path, &real);
    if(drv == nullptr) return LV_FS_RES_NOT_EX;
    if(drv->dir_open_cb == nullptr) return LV_FS_RES_NOT_IMP;
    void* d = drv->dir_open_cb(drv, real);
    if(d == nullptr) return LV_FS_RES_UNKNOWN;
    rddir_p->drv = drv;
    rddir_p->dir_d = d;
    return LV_FS_RES_OK;
}

lv_fs_res_t lv_fs_dir_read(lv_fs_dir_t* rddir_p, char* fn, uint32_t fn_len) {
    // The name is emptied first so a failing call leaves an empty string.
    if(fn_len > 0) fn[0] = '\0';
    if(rddir_p->drv == nullptr) return LV_FS_RES_INV_PARAM;
    if(rddir_p->drv->dir_read_cb == nullptr) return LV_FS_RES_NOT_IMP;
    return rddir_p->drv->dir_read_cb(rddir_p->drv, rddir_p->dir_d, fn, fn_len);
}

lv_fs_res_t lv_fs_dir_close(lv_fs_dir_t* rddir_p) {
    if(rddir_p->drv == nullptr) return LV_FS_RES_INV_PARAM;
    // The directory object is cleared after closing, as lv_fs_close does for files.
    lv_fs_res_t res = rddir_p->drv->dir_close_cb
                          ? rddir_p->drv->dir_close_cb(rddir_p->drv, rddir_p->dir_d)
                          : LV_FS_RES_NOT_IMP;
    *rddir_p = {};
    return res;
}
