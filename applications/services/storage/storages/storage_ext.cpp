/*
 * Implements the FS_Api table over FatFs for areas on the SD card, each addressed by a drive root
 * such as "0:/". The service registers a handle before calling open. Open then mallocs a FIL or
 * DIR and stores it in the handle's registered entry, and every later file or directory call looks
 * it up there, so a handle works only in the area that opened it. Each call keeps FatFs's raw
 * result in internal_error_id and the mapped FS_Error in error_id. Mount, unmount, format and info
 * act on a whole area, and storage_ext_mk_partititons splits the card into two exFAT volumes.
 */
#include "storage_ext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "diskio.h"
#include "tovi/core/log.h"
#include "tovi_hal_sdmmc.h"

namespace {

constexpr const char* kTag = "StorageExt";
// Size of the work buffer for f_mkfs and f_fdisk, which is held on the calling thread's stack.
constexpr size_t kWorkSize = 512;
// Size of the first partition in sectors: 0x80000 sectors, or 256 MiB with 512-byte sectors.
constexpr LBA_t kBackupSectors = 0x80000;
constexpr const char* kLabel = "Quintor SD";

// FatFs wants the volume root followed by the path; the doubled separator
// that "1:/" + "/a" gives is fine for it.
struct FatPath {
    // Owns a newly allocated string for its whole lifetime, so the path handed to FatFs stays
    // valid until the scope ends.
    FatPath(StorageData* storage, const char* path) {
        text = tovi_string_alloc_printf("%s%s", storage->data.root, path);
    }
    ~FatPath() { tovi_string_free(text); }
    FatPath(const FatPath&) = delete;
    FatPath& operator=(const FatPath&) = delete;
    const char* c_str() const { return tovi_string_get_cstr(text); }
    ToviString* text;
};

template <typename T>
T* handle_data(StorageData* storage, File* file) {
    StorageFile* entry = storage_file_find(storage, file);
    return entry ? static_cast<T*>(entry->file_data) : nullptr;
}

void set_entry_data(StorageData* storage, File* file, void* data) {
    // Does nothing for a handle that is not registered here.
    if(StorageFile* entry = storage_file_find(storage, file)) entry->file_data = data;
}

bool set_result(File* file, FRESULT result) {
    // Keeps FatFs's own code and the mapped error, and returns true only when the mapped error is
    // FSE_OK.
    file->internal_error_id = result;
    file->error_id = storage_ext_parse_error(result);
    return file->error_id == FSE_OK;
}

bool file_open(StorageData* storage,
               File* file,
               const char* path,
               FS_AccessMode access_mode,
               FS_OpenMode open_mode) {
    // FSOM_OPEN_EXISTING adds no bit, which FatFs reads as opening an existing file.
    BYTE mode = 0;
    if(access_mode & FSAM_READ) mode |= FA_READ;
    if(access_mode & FSAM_WRITE) mode |= FA_WRITE;
    if(open_mode & FSOM_OPEN_ALWAYS) mode |= FA_OPEN_ALWAYS;
    if(open_mode & FSOM_OPEN_APPEND) mode |= FA_OPEN_APPEND;
    if(open_mode & FSOM_CREATE_NEW) mode |= FA_CREATE_NEW;
    if(open_mode & FSOM_CREATE_ALWAYS) mode |= FA_CREATE_ALWAYS;
    auto* fil = static_cast<FIL*>(malloc(sizeof(FIL)));
    // file_close calls f_close only when fd is not negative, so a FIL still at -1 is simply freed.
    fil->fd = -1;
    // The FIL is attached before f_open, so even a failed open leaves the memory where file_close
    // will free it.
    set_entry_data(storage, file, fil);
    FatPath fat_path(storage, path);
    return set_result(file, f_open(fil, fat_path.c_str(), mode));
}

bool file_close(StorageData* storage, File* file) {
    auto* fil = handle_data<FIL>(storage, file);
    if(!fil) return set_result(file, FR_INVALID_OBJECT);
    FRESULT result = fil->fd >= 0 ? f_close(fil) : FR_OK;
    free(fil);
    set_entry_data(storage, file, nullptr);
    return set_result(file, result);
}

uint16_t file_read(StorageData* storage, File* file, void* buff, uint16_t bytes_to_read) {
    auto* fil = handle_data<FIL>(storage, file);
    UINT read = 0;
    // read stays 0 for an unknown handle, and the uint16_t size caps one call at 65535 bytes.
    set_result(file, fil ? f_read(fil, buff, bytes_to_read, &read) : FR_INVALID_OBJECT);
    return static_cast<uint16_t>(read);
}

// NOTE: FatFs ends a write, or a seek that grows a file, short with FR_OK
// when the volume has no free cluster left: the case FR_DENIED names
// elsewhere (f_mkdir). The caller gets FSE_DENIED; FatFs's own code stays in
// `internal_error_id`.
void full_volume(File* file) {
    if(file->error_id == FSE_OK) file->error_id = storage_ext_parse_error(FR_DENIED);
}

uint16_t file_write(StorageData* storage, File* file, const void* buff, uint16_t bytes_to_write) {
    auto* fil = handle_data<FIL>(storage, file);
    UINT written = 0;
    set_result(file, fil ? f_write(fil, buff, bytes_to_write, &written) : FR_INVALID_OBJECT);
    // Asking for 100 bytes and writing 40 with FR_OK returns 40 with FSE_DENIED; an error that
    // FatFs already reported is kept.
    if(written < bytes_to_write) full_volume(file);
    return static_cast<uint16_t>(written);
}

bool file_seek(StorageData* storage, File* file, uint32_t offset, bool from_start) {
    auto* fil = handle_data<FIL>(storage, file);
    if(!fil) return set_result(file, FR_INVALID_OBJECT);
    // A relative seek adds to the current position and so only moves forward: at position 10 with
    // offset 5, the target is 15.
    FSIZE_t target = from_start ? offset : f_tell(fil) + offset;
    if(!set_result(file, f_lseek(fil, target))) return false;
    // Past the end a file open for reading stops at its end, which is no
    // failure; one open for writing grows up to `target` unless full.
    if((fil->flag & FA_WRITE) && f_tell(fil) != target) full_volume(file);
    return file->error_id == FSE_OK;
}

uint64_t file_tell(StorageData* storage, File* file) {
    auto* fil = handle_data<FIL>(storage, file);
    set_result(file, fil ? FR_OK : FR_INVALID_OBJECT);
    // An unknown handle reports position 0 with FSE_INVALID_PARAMETER.
    return fil ? f_tell(fil) : 0;
}

bool file_truncate(StorageData* storage, File* file) {
    auto* fil = handle_data<FIL>(storage, file);
    return set_result(file, fil ? f_truncate(fil) : FR_INVALID_OBJECT);
}

uint64_t file_size(StorageData* storage, File* file) {
    auto* fil = handle_data<FIL>(storage, file);
    set_result(file, fil ? FR_OK : FR_INVALID_OBJECT);
    return fil ? f_size(fil) : 0;
}

bool file_sync(StorageData* storage, File* file) {
    auto* fil = handle_data<FIL>(storage, file);
    return set_result(file, fil ? f_sync(fil) : FR_INVALID_OBJECT);
}

bool file_eof(StorageData* storage, File* file) {
    auto* fil = handle_data<FIL>(storage, file);
    set_result(file, fil ? FR_OK : FR_INVALID_OBJECT);
    // An unknown handle reads as being at its end, so loops that test eof stop.
    return fil ? f_eof(fil) : true;
}

bool dir_open(StorageData* storage, File* file, const char* path) {
    auto* dir = static_cast<DIR*>(malloc(sizeof(DIR)));
    // dir_close calls f_closedir only when listing is set, so a DIR left with a null listing is
    // simply freed.
    dir->listing = nullptr;
    set_entry_data(storage, file, dir);
    FatPath fat_path(storage, path);
    return set_result(file, f_opendir(dir, fat_path.c_str()));
}

bool dir_close(StorageData* storage, File* file) {
    auto* dir = handle_data<DIR>(storage, file);
    if(!dir) return set_result(file, FR_INVALID_OBJECT);
    FRESULT result = dir->listing ? f_closedir(dir) : FR_OK;
    free(dir);
    set_entry_data(storage, file, nullptr);
    return set_result(file, result);
}

bool dir_read(
    StorageData* storage, File* file, FileInfo* fileinfo, char* name, uint16_t name_length) {
    auto* dir = handle_data<DIR>(storage, file);
    if(!dir) return set_result(file, FR_INVALID_OBJECT);
    FILINFO info;
    if(!set_result(file, f_readdir(dir, &info))) return false;
    // FatFs ends a listing with an empty name and FR_OK, and that end is reported as
    // FSE_NOT_EXIST.
    if(info.fname[0] == '\0') {
        file->error_id = FSE_NOT_EXIST;
        return false;
    }
    if(fileinfo) {
        fileinfo->size = info.fsize;
        // Only the directory bit is carried over; all other attributes are dropped.
        fileinfo->flags = (info.fattrib & AM_DIR) ? FSF_DIRECTORY : 0;
    }
    if(name && name_length > 0) {
        // Names are cut to leave room for the terminator: name_length 8 and "report.txt" give
        // "report.".
        size_t length = std::min<size_t>(std::strlen(info.fname), name_length - 1);
        std::memcpy(name, info.fname, length);
        name[length] = '\0';
    }
    return true;
}

bool dir_rewind(StorageData* storage, File* file) {
    auto* dir = handle_data<DIR>(storage, file);
    return set_result(file, dir ? f_rewinddir(dir) : FR_INVALID_OBJECT);
}

FS_Error common_stat(StorageData* storage, const char* path, FileInfo* fileinfo) {
    FatPath fat_path(storage, path);
    FILINFO info;
    FRESULT result = f_stat(fat_path.c_str(), &info);
    // fileinfo may be null when the caller only asks whether the path exists.
    if(result == FR_OK && fileinfo) {
        fileinfo->size = info.fsize;
        fileinfo->flags = (info.fattrib & AM_DIR) ? FSF_DIRECTORY : 0;
    }
    return storage_ext_parse_error(result);
}

FS_Error common_remove(StorageData* storage, const char* path) {
    FatPath fat_path(storage, path);
    return storage_ext_parse_error(f_unlink(fat_path.c_str()));
}

FS_Error common_mkdir(StorageData* storage, const char* path) {
    FatPath fat_path(storage, path);
    return storage_ext_parse_error(f_mkdir(fat_path.c_str()));
}

FS_Error common_fs_info(StorageData* storage,
                        const char* fs_path,
                        uint64_t* total,
                        uint64_t* free_space) {
    (void)fs_path;
    DWORD free_clusters = 0;
    FATFS* fs = nullptr;
    FRESULT result = f_getfree(storage->data.root, &free_clusters, &fs);
    if(result == FR_OK) {
        // FAT reserves two entries, so the cluster count is n_fatent - 2, with each cluster
        // holding csize sectors of 512 bytes. For example, n_fatent 1002 and csize 64 give 1000 *
        // 64 * 512 = 32,768,000 bytes.
        if(total) *total = uint64_t{fs->n_fatent - 2} * fs->csize * 512;
        if(free_space) *free_space = uint64_t{free_clusters} * fs->csize * 512;
    }
    return storage_ext_parse_error(result);
}

// The names of a path one by one as FAT reads them: "/" and "\" both
// separate, empty and "." parts name nothing, and trailing dots and spaces
// are no part of a name. A part of dots only other than "." is no FAT name
// and stays as written.
class FatNames {
public:
    explicit FatNames(std::string_view path) : rest_(path) {}

    std::optional<std::string_view> next() {
        while(!rest_.empty()) {
            size_t end = rest_.find_first_of("/\\");
            std::string_view part = rest_.substr(0, end);
            // When no separator is left, the whole remainder is consumed.
            rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
            if(part.empty() || part == ".") continue;
            size_t last = part.find_last_not_of(". ");
            // The part "name. " yields "name", while "..." has no other character and stays "...".
            return last == std::string_view::npos ? part : part.substr(0, last + 1);
        }
        return std::nullopt;
    }

private:
    std::string_view rest_;
};

// The next character of UTF-8 `text` from `at`. A byte that starts no
// well-formed sequence stands for itself, as a character no text can hold.
uint32_t next_char(std::string_view text, size_t& at) {
    auto byte = [&](size_t index) { return static_cast<uint8_t>(text[index]); };
    uint8_t lead = byte(at);
    // The lead byte gives the number of continuation bytes, and 0x7F >> more keeps its payload
    // bits: 0x7F, 0x3F, 0x1F or 0x0F for 0 to 3.
    size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    uint32_t code = lead & (0x7F >> more);
    // A lead byte from 0x80 to 0xBF or above 0xF7, or one without enough bytes after it, is
    // invalid.
    bool valid = lead < 0x80 || (more > 0 && lead < 0xF8 && text.size() - at > more);
    for(size_t index = 1; valid && index <= more; index++) {
        valid = (byte(at + index) & 0xC0) == 0x80;
        // For the bytes C3 A9, code starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (byte(at + index) & 0x3F);
    }
    if(!valid) {
        at++;
        // Values from 0x110000 up lie above every Unicode code point, so a raw byte never equals a
        // decoded character.
        return 0x110000 + lead;
    }
    at += 1 + more;
    return code;
}

// FAT's comparison of two names: each character through its up-case
// conversion.
bool same_name(std::string_view a, std::string_view b) {
    size_t at_a = 0;
    size_t at_b = 0;
    while(at_a < a.size() && at_b < b.size()) {
        if(ff_wtoupper(next_char(a, at_a)) != ff_wtoupper(next_char(b, at_b))) return false;
    }
    // Both names must run out together, so "ab" against "abc" fails here.
    return at_a == a.size() && at_b == b.size();
}

bool equivalent_path(const char* path1, const char* path2, StoragePathMatch match) {
    FatNames names1(path1);
    FatNames names2(path2);
    while(true) {
        std::optional<std::string_view> name1 = names1.next();
        std::optional<std::string_view> name2 = names2.next();
        // When path1 runs out, the paths match if path2 also did. With StoragePathSameOrBelow,
        // path2 may go on, so "/a" holds "/a/b", but "/a/b" never holds "/a".
        if(!name1) return !name2 || match == StoragePathSameOrBelow;
        if(!name2 || !same_name(*name1, *name2)) return false;
    }
}

FS_Error storage_mount(StorageData* storage) {
    // The 1 asks FatFs to mount now rather than on first access, so a missing or unreadable volume
    // fails here.
    return storage_ext_parse_error(f_mount(&storage->data.fs, storage->data.root, 1));
}

FS_Error storage_unmount(StorageData* storage) {
    return storage_ext_parse_error(f_unmount(storage->data.root));
}

FS_Error storage_format(StorageData* storage) {
    uint8_t work[kWorkSize];
    // Status tracks progress: NotAccessible while formatting, NoFS once the file system is made,
    // NotMounted after the label is set, and OK once remounted. A failure leaves the last status
    // reached.
    storage->status = StorageStatusNotAccessible;
    // FM_ANY lets FatFs pick the FAT type for the volume size.
    MKFS_PARM options = {FM_ANY, 0, 0, 0, 0};
    FRESULT result = f_mkfs(storage->data.root, &options, work, sizeof(work));
    if(result != FR_OK) return storage_ext_parse_error(result);
    storage->status = StorageStatusNoFS;
    result = f_mount(&storage->data.fs, storage->data.root, 1);
    if(result == FR_OK) {
        ToviString* label = tovi_string_alloc_printf("%s%s", storage->data.root, kLabel);
        // "1:/Quintor SD" is no label; the drive part is "1:".
        tovi_string_replace_str(label, ":/", ":", 0);
        result = f_setlabel(tovi_string_get_cstr(label));
        tovi_string_free(label);
    }
    if(result != FR_OK) return storage_ext_parse_error(result);
    storage->status = StorageStatusNotMounted;
    result = f_mount(&storage->data.fs, storage->data.root, 1);
    if(result != FR_OK) return storage_ext_parse_error(result);
    storage->status = StorageStatusOK;
    return FSE_OK;
}

FS_Error storage_info(StorageData* storage, SDInfo* info) {
    char label[34] = {};
    DWORD free_clusters = 0;
    FATFS* fs = nullptr;
    // The card details below are filled even when the label or free-space query fails; the
    // returned error covers only those two queries.
    FRESULT result = f_getlabel(storage->data.root, label, nullptr);
    if(result == FR_OK) result = f_getfree(storage->data.root, &free_clusters, &fs);
    if(result == FR_OK) {
        std::memcpy(info->label, label, sizeof(info->label));
        // FatFs type codes up to FS_EXFAT pass through unchanged as SDFsType values, and any
        // higher code becomes FST_UNKNOWN.
        info->fs_type = fs->fs_type <= FS_EXFAT ? static_cast<SDFsType>(fs->fs_type) : FST_UNKNOWN;
        info->kb_total = static_cast<uint32_t>(uint64_t{fs->n_fatent - 2} * fs->csize / 1024 * 512);
        info->kb_free = static_cast<uint32_t>(uint64_t{free_clusters} * fs->csize / 1024 * 512);
        info->cluster_size = fs->csize;
        info->sector_size = 512;
    }
    ToviHalSdInfo card;
    // When the card cannot report its details, those fields keep whatever the caller put there.
    if(tovi_hal_sdmmc_get_card_info(&card)) {
        info->manufacturer_id = card.manufacturer_id;
        std::memcpy(info->oem_id, card.oem_id, sizeof(info->oem_id));
        std::memcpy(info->product_name, card.product_name, sizeof(info->product_name));
        info->product_revision_major = card.product_revision_major;
        info->product_revision_minor = card.product_revision_minor;
        info->product_serial_number = card.product_serial_number;
        info->manufacturing_month = card.manufacturing_month;
        info->manufacturing_year = card.manufacturing_year;
    }
    return storage_ext_parse_error(result);
}

const char* storage_prefix(StorageData* storage) {
    return storage->data.root;
}

// These entries are positional, so their order must match the members of each FS_Api group.
constexpr FS_Api kFsApi = {
    .file = {file_open, file_close, file_read, file_write, file_seek, file_tell, file_truncate,
             file_size, file_sync, file_eof},
    .dir = {dir_open, dir_close, dir_read, dir_rewind},
    .common = {common_stat, common_remove, common_mkdir, common_fs_info, equivalent_path},
    .storage = {storage_mount, storage_unmount, storage_format, storage_info, storage_prefix},
};

}  // namespace

void storage_ext_init(StorageData* storage, const char* root) {
    storage->fs_api = &kFsApi;
    // The root is cut to fit the field, at one byte less than its size.
    std::strncpy(storage->data.root, root, sizeof(storage->data.root) - 1);
}

FS_Error storage_ext_parse_error(FRESULT error) {
    // Several FatFs codes collapse into one: a missing file, path or file system all read as
    // FSE_NOT_EXIST. Codes not listed become FSE_INTERNAL.
    switch(error) {
    case FR_OK:
        return FSE_OK;
    case FR_NOT_READY:
        return FSE_NOT_READY;
    case FR_NO_FILE:
    case FR_NO_PATH:
    case FR_NO_FILESYSTEM:
        return FSE_NOT_EXIST;
    case FR_INVALID_NAME:
        return FSE_INVALID_NAME;
    case FR_DENIED:
        return FSE_DENIED;
    case FR_EXIST:
        return FSE_EXIST;
    case FR_INVALID_OBJECT:
    case FR_INVALID_PARAMETER:
        return FSE_INVALID_PARAMETER;
    default:
        return FSE_INTERNAL;
    }
}

FS_Error storage_ext_mk_partititons(void) {
    LBA_t sectors = 0;
    // Fails early with FSE_INTERNAL when the card cannot report its size, before the table is
    // rewritten.
    DRESULT disk = disk_ioctl(0, GET_SECTOR_COUNT, &sectors);
    if(disk != RES_OK) {
        TOVI_LOG_E(kTag, "disk_ioctl failed: %d", disk);
        return FSE_INTERNAL;
    }
    uint8_t work[kWorkSize];
    // Sizes above 100 are sectors; 100 is the rest of the card.
    const LBA_t table[] = {kBackupSectors, 100, 0};
    // f_fdisk writes the new partition table to drive 0.
    FRESULT result = f_fdisk(0, table, work);
    if(result != FR_OK) {
        TOVI_LOG_E(kTag, "f_fdisk failed: %d", result);
        return storage_ext_parse_error(result);
    }
    // Both volumes are formatted as exFAT. A failure after f_fdisk leaves the new table in place
    // with a volume unformatted.
    MKFS_PARM options = {FM_EXFAT, 0, 0, 0, 0};
    result = f_mkfs("0:/", &options, work, sizeof(work));
    if(result != FR_OK) {
        TOVI_LOG_E(kTag, "f_mkfs \"0:/\" failed: %d", result);
        return storage_ext_parse_error(result);
    }
    result = f_mkfs("1:/", &options, work, sizeof(work));
    if(result != FR_OK) {
        TOVI_LOG_E(kTag, "f_mkfs \"1:/\" failed: %d", result);
        return storage_ext_parse_error(result);
    }
    return FSE_OK;
}
