// FatFs calls over the folders of the simulated card (see ff.h and
// host_volume.h). Every path is walked one name at a time with directory
// descriptors and O_NOFOLLOW, so neither "..", nor an absolute host path,
// nor a symbolic link placed in the card folder can lead outside a volume.

#include "ff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "diskio.h"
#include "fat_name.h"
#include "host_volume.h"

// A snapshot of one folder's entries, taken whole by f_opendir and walked by f_readdir through
// dp->index; later changes to the folder do not show until it is opened again. The DIR owns it:
// f_opendir allocates it, f_closedir deletes it.
struct FF_DirListing {
    int fd = -1;
    std::vector<hostfs::Entry> entries;
};

namespace {

// The one block device; every volume is a partition on it.
constexpr BYTE kDrive = 0;
// A FAT volume label holds at most 11 characters: f_setlabel refuses longer ones and f_getlabel
// cuts to it.
constexpr size_t kLabelMax = 11;
// free_clst value meaning "not counted yet"; take_clusters counts the folder when it sees it.
constexpr DWORD kFreeUnknown = 0xFFFFFFFF;

// The FATFS object registered for each volume by f_mount, indexed by volume number; null when none
// is. Open files and folders check they still belong to the object here.
std::array<FATFS*, FF_VOLUMES> mounted{};

// Move-only owner of a descriptor: it closes on destruction or reset, so each early return in
// locate and f_opendir closes whatever was opened so far, and release hands the descriptor on
// without closing it.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if(this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if(fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A path split into its volume and names.
struct Path {
    // Zero-based; the partition and its folder are numbered vol + 1 throughout.
    int vol = 0;
    std::vector<std::string> names;
};

// Where a path leads: the folder holding the last name, and that name as it
// is on the card when it exists.
struct Location {
    // An open descriptor of the folder; for the root it is the root folder itself.
    Fd parent;
    std::string name;  // empty for the root
    bool exists = false;
    // Filled only when exists is true.
    struct stat status {};
};

// A name as FAT takes it, or nothing when FAT refuses it. The length counts
// what was written, trailing dots included.
std::optional<std::string_view> path_name(std::string_view written) {
    // Trailing dots and spaces go first, so "." and ".." become empty and are refused here, which
    // is what keeps them from ever naming a parent folder.
    std::string_view name = hostfs::fat_name(written);
    if(written.size() > FF_MAX_LFN || name.empty() || !hostfs::valid_utf8(name)) {
        return std::nullopt;
    }
    for(unsigned char c : name) {
        // '/' and '\\' never get here, as parse_path has split on them already.
        if(c < 0x20 || c == 0x7F || std::strchr("\"*:<>?|", c)) return std::nullopt;
    }
    return name;
}

// Only a single digit before the first colon selects a volume: "1:/a" gives volume 1 and "/a";
// "9:" beyond FF_VOLUMES, "ab:x" or a colon later in the path such as "a/b:c" gives
// FR_INVALID_DRIVE; with no colon the volume is 0 and the path is left as it is.
FRESULT parse_volume(const TCHAR** path, int* vol) {
    const char* text = *path;
    const char* colon = std::strchr(text, ':');
    if(!colon) {
        *vol = 0;
        return FR_OK;
    }
    if(colon - text != 1 || text[0] < '0' || text[0] >= '0' + FF_VOLUMES) return FR_INVALID_DRIVE;
    *vol = text[0] - '0';
    *path = colon + 1;
    return FR_OK;
}

// Splits on both slash kinds and skips the empty pieces of "//", leading or trailing slashes:
// "0:/a//b/" gives the names "a" and "b", and "" or "/" gives none, the root.
FRESULT parse_path(const TCHAR* text, Path& path) {
    if(!text) return FR_INVALID_NAME;
    FRESULT result = parse_volume(&text, &path.vol);
    if(result != FR_OK) return result;
    std::string_view rest = text;
    while(!rest.empty()) {
        size_t end = rest.find_first_of("/\\");
        std::string_view written = rest.substr(0, end);
        if(!written.empty()) {
            std::optional<std::string_view> name = path_name(written);
            if(!name) return FR_INVALID_NAME;
            path.names.emplace_back(*name);
        }
        if(end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return FR_OK;
}

// Only STA_NOINIT is tested; the card also has to answer the sector count, which is handed back
// through `sectors` when asked for.
bool card_ready(uint32_t* sectors = nullptr) {
    if(disk_status(kDrive) & STA_NOINIT) return false;
    LBA_t count = 0;
    if(disk_ioctl(kDrive, GET_SECTOR_COUNT, &count) != RES_OK) return false;
    if(sectors) *sectors = count;
    return true;
}

// Cluster size by volume size, as FAT's formatter picks it.
WORD cluster_sectors(const hostfs::Partition& partition) {
    // Sizes are in FF_MIN_SS-byte sectors. A 16 GiB FAT32 volume gets 64 sectors per cluster, an 8
    // GiB one 8; FAT12 and FAT16 share the last line, 4 up to 128 MiB, else 32.
    uint64_t bytes = uint64_t{partition.sectors} * FF_MIN_SS;
    if(partition.fs == "exfat") {
        if(bytes <= (256ULL << 20)) return 8;
        if(bytes <= (32ULL << 30)) return 64;
        return 256;
    }
    if(partition.fs == "fat32") return bytes <= (8ULL << 30) ? 8 : 64;
    return bytes <= (128ULL << 20) ? 4 : 32;
}

// 0 for any other name, including the "none" f_fdisk writes; callers take 0 as "no file system".
BYTE fs_type_of(const std::string& fs) {
    if(fs == "fat12") return FS_FAT12;
    if(fs == "fat16") return FS_FAT16;
    if(fs == "fat32") return FS_FAT32;
    if(fs == "exfat") return FS_EXFAT;
    return 0;
}

// Needs a known type, a nonzero size and a real folder (lstat, so a symbolic link in its place
// does not count). n_fatent adds FAT's two reserved entries: 65536 sectors with 4 per cluster give
// 16386. The free count is left unknown, to be counted on first need.
FRESULT mount_now(FATFS* fs, int vol) {
    uint32_t card_sectors = 0;
    if(!card_ready(&card_sectors)) return FR_NOT_READY;
    hostfs::ensure_layout(card_sectors);
    std::optional<hostfs::Partition> partition = hostfs::read_partition(vol + 1);
    struct stat status {};
    if(!partition || !fs_type_of(partition->fs) || partition->sectors == 0 ||
       lstat(hostfs::partition_folder(vol + 1).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return FR_NO_FILESYSTEM;
    }
    fs->fs_type = fs_type_of(partition->fs);
    fs->pdrv = kDrive;
    fs->vol = static_cast<BYTE>(vol);
    fs->csize = cluster_sectors(*partition);
    fs->n_fatent = partition->sectors / fs->csize + 2;
    fs->free_clst = kFreeUnknown;
    return FR_OK;
}

// The mounted volume, mounting it on first use like FatFs does.
FRESULT volume(int vol, FATFS** out = nullptr) {
    // fs_type 0 marks "not mounted yet"; f_mount, f_mkfs and f_fdisk set it, so the next use here
    // mounts afresh from the partition's description.
    FATFS* fs = mounted[vol];
    if(!fs) return FR_NOT_ENABLED;
    if(!card_ready()) return FR_NOT_READY;
    if(fs->fs_type == 0) {
        FRESULT result = mount_now(fs, vol);
        if(result != FR_OK) return result;
    }
    if(out) *out = fs;
    return FR_OK;
}

uint64_t cluster_bytes(const FATFS* fs) {
    return uint64_t{fs->csize} * FF_MIN_SS;
}

// Counts the free clusters of a mounted volume from what its folder holds.
DWORD count_free(FATFS* fs) {
    // Used bytes are turned into whole clusters and clamped, so a folder holding more than the
    // volume's 1000 clusters, say 1200, leaves 0 free rather than wrapping.
    uint64_t bytes = cluster_bytes(fs);
    uint64_t used = hostfs::used_bytes(hostfs::partition_folder(fs->vol + 1), bytes) / bytes;
    uint64_t clusters = fs->n_fatent - 2;
    fs->free_clst = static_cast<DWORD>(used >= clusters ? 0 : clusters - used);
    return fs->free_clst;
}

// Takes up to `wanted` clusters from the volume's free ones; how many it
// got. Like FAT's free-cluster count, the count is kept between calls, so
// growing files walks the folder only when the count runs short (counted
// again then, as removed files free clusters without updating it).
uint64_t take_clusters(FATFS* fs, uint64_t wanted) {
    // Counted again only when unknown or too small, so space freed by removals shows up just when
    // it is needed.
    if(fs->free_clst == kFreeUnknown || fs->free_clst < wanted) count_free(fs);
    uint64_t granted = std::min<uint64_t>(wanted, fs->free_clst);
    fs->free_clst -= static_cast<DWORD>(granted);
    return granted;
}

// Where a file of `size` bytes that grows to `end` can end on its volume:
// `end`, or the end of the last cluster the volume could still give.
FSIZE_t grow(FATFS* fs, FSIZE_t size, FSIZE_t end) {
    // With 2048-byte clusters, a 3000-byte file growing to 5000 has 2 clusters and needs 3: one
    // granted returns 5000, none returns 4096, the end of what it holds.
    uint64_t bytes = cluster_bytes(fs);
    uint64_t have = (size + bytes - 1) / bytes;
    uint64_t need = (end + bytes - 1) / bytes;
    if(need <= have) return end;
    uint64_t granted = take_clusters(fs, need - have);
    return granted == need - have ? end : (have + granted) * bytes;
}

// Refusals of the host such as a symbolic link (ELOOP), a non-empty folder or a full disk read as
// FR_DENIED; any unlisted error is FR_DISK_ERR.
FRESULT from_errno(int error) {
    switch(error) {
    case ENOENT:
        return FR_NO_FILE;
    case EEXIST:
        return FR_EXIST;
    case ELOOP:
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case ENOSPC:
    case EROFS:
        return FR_DENIED;
    case ENAMETOOLONG:
        return FR_INVALID_NAME;
    default:
        return FR_DISK_ERR;
    }
}

// Walks from the volume's root folder one name at a time; every name but the last must be an
// existing folder, found as FAT finds it by find_entry and opened with openat, else FR_NO_PATH.
// The last name takes its spelling on the card when it exists, so "README.TXT" reaches
// "readme.txt".
FRESULT locate(const TCHAR* text, Location& location, int* vol_out = nullptr) {
    Path path;
    FRESULT result = parse_path(text, path);
    if(result != FR_OK) return result;
    result = volume(path.vol);
    if(result != FR_OK) return result;
    if(vol_out) *vol_out = path.vol;
    std::string root = hostfs::partition_folder(path.vol + 1);
    // O_NOFOLLOW: a root folder that is a symbolic link does not open, giving FR_NO_FILESYSTEM.
    Fd folder(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if(folder.get() < 0) return FR_NO_FILESYSTEM;
    for(size_t index = 0; index + 1 < path.names.size(); index++) {
        std::optional<hostfs::Entry> entry = hostfs::find_entry(folder.get(), path.names[index]);
        if(!entry || !S_ISDIR(entry->status.st_mode)) return FR_NO_PATH;
        Fd next(openat(folder.get(), entry->name.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if(next.get() < 0) return FR_NO_PATH;
        folder = std::move(next);
    }
    location.parent = std::move(folder);
    if(path.names.empty()) {
        location.exists = true;
        // The root reports its own status and an empty name, which the file calls use to refuse
        // it.
        fstat(location.parent.get(), &location.status);
        return FR_OK;
    }
    location.name = path.names.back();
    if(std::optional<hostfs::Entry> entry =
           hostfs::find_entry(location.parent.get(), location.name)) {
        location.name = entry->name;
        location.status = entry->status;
        location.exists = true;
    }
    return FR_OK;
}

// FAT's packed stamps: years since 1980 in bits 9 to 15, month in 5 to 8, day in 0 to 4; hour in
// 11 to 15, minute in 5 to 10, seconds halved in 0 to 4, so 14:30:59 packs as (14 << 11) | (30 <<
// 5) | 29. Times before 1980 get year 0. Attributes are only AM_DIR or AM_ARC, and a long name is
// cut to fit fname.
void fill_info(FILINFO* fno, const std::string& name, const struct stat& status) {
    bool is_dir = S_ISDIR(status.st_mode);
    fno->fsize = is_dir ? 0 : static_cast<FSIZE_t>(status.st_size);
    fno->fattrib = is_dir ? AM_DIR : AM_ARC;
    struct tm time {};
    time_t seconds = status.st_mtime;
    localtime_r(&seconds, &time);
    int year = time.tm_year + 1900 < 1980 ? 0 : time.tm_year + 1900 - 1980;
    fno->fdate = static_cast<WORD>((year << 9) | ((time.tm_mon + 1) << 5) | time.tm_mday);
    fno->ftime = static_cast<WORD>((time.tm_hour << 11) | (time.tm_min << 5) | (time.tm_sec / 2));
    size_t length = std::min(name.size(), sizeof(fno->fname) - 1);
    std::memcpy(fno->fname, name.data(), length);
    fno->fname[length] = '\0';
}

// A file stays valid only while its FATFS is mounted and still the one registered for its volume,
// so a new f_mount, f_mkfs or f_fdisk leaves earlier open files FR_INVALID_OBJECT; a removed card
// gives FR_NOT_READY.
FRESULT validate(const FIL* fp) {
    if(!fp || fp->fd < 0 || !fp->fs || fp->fs->fs_type == 0 || mounted[fp->fs->vol] != fp->fs) {
        return FR_INVALID_OBJECT;
    }
    return card_ready() ? FR_OK : FR_NOT_READY;
}

FRESULT validate(const DIR* dp) {
    if(!dp || !dp->listing || !dp->fs || dp->fs->fs_type == 0 || mounted[dp->fs->vol] != dp->fs) {
        return FR_INVALID_OBJECT;
    }
    return card_ready() ? FR_OK : FR_NOT_READY;
}

}  // namespace

extern "C" {

// The volume's previous object is marked unmounted first, which ends the validity of its open
// files and folders. A null fs only unregisters; opt 1 mounts at once, any other value leaves
// mounting to the first use.
FRESULT f_mount(FATFS* fs, const TCHAR* path, BYTE opt) {
    int vol = 0;
    FRESULT result = parse_volume(&path, &vol);
    if(result != FR_OK) return result;
    if(mounted[vol]) mounted[vol]->fs_type = 0;
    mounted[vol] = fs;
    if(!fs) return FR_OK;
    fs->fs_type = 0;
    fs->vol = static_cast<BYTE>(vol);
    if(opt != 1) return FR_OK;
    return mount_now(fs, vol);
}

FRESULT f_open(FIL* fp, const TCHAR* path, BYTE mode) {
    if(!fp) return FR_INVALID_OBJECT;
    fp->fd = -1;
    fp->fs = nullptr;
    Location location;
    int vol = 0;
    FRESULT result = locate(path, location, &vol);
    if(result != FR_OK) return result;
    if(location.name.empty()) return FR_INVALID_NAME;
    bool creates = mode & (FA_CREATE_ALWAYS | FA_OPEN_ALWAYS | FA_CREATE_NEW);
    if(location.exists) {
        // A folder in the way is FR_DENIED when asked to create and FR_NO_FILE when only opening.
        if(S_ISDIR(location.status.st_mode)) return creates ? FR_DENIED : FR_NO_FILE;
        if(mode & FA_CREATE_NEW) return FR_EXIST;
    } else if(!creates) {
        return FR_NO_FILE;
    }
    int flags = ((mode & FA_WRITE) ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC;
    // O_EXCL: the name was free on the card, so any host entry holding it makes openat fail with
    // EEXIST.
    if(!location.exists) flags |= O_CREAT | O_EXCL;
    if(location.exists && (mode & FA_CREATE_ALWAYS)) flags |= O_TRUNC;
    int fd = openat(location.parent.get(), location.name.c_str(), flags, 0644);
    // Something the card does not show (a symbolic link) holds the name.
    if(fd < 0 && errno == EEXIST && !location.exists) return FR_DENIED;
    if(fd < 0) return from_errno(errno);
    fp->fd = fd;
    fp->fs = mounted[vol];
    // Only the access bits are kept; validate and the read and write calls test them.
    fp->flag = mode & (FA_READ | FA_WRITE);
    fp->fptr = 0;
    // Appending just starts the position at the current size; each write goes to fptr, so seeking
    // back still works.
    if((mode & FA_OPEN_APPEND) == FA_OPEN_APPEND) fp->fptr = f_size_of(fp);
    return FR_OK;
}

// The descriptor is closed even when validate fails, and a removed card does not make closing
// fail; FR_INVALID_OBJECT is still reported for a file of a replaced mount.
FRESULT f_close(FIL* fp) {
    FRESULT result = validate(fp);
    if(fp && fp->fd >= 0) {
        close(fp->fd);
        fp->fd = -1;
        if(result == FR_NOT_READY) result = FR_OK;
    }
    return result;
}

// pread at fptr, never the descriptor's own offset; loops past short reads and EINTR until btr
// bytes or the end of the file.
FRESULT f_read(FIL* fp, void* buff, UINT btr, UINT* br) {
    *br = 0;
    FRESULT result = validate(fp);
    if(result != FR_OK) return result;
    if(!(fp->flag & FA_READ)) return FR_DENIED;
    auto* bytes = static_cast<uint8_t*>(buff);
    while(*br < btr) {
        ssize_t got = pread(fp->fd, bytes + *br, btr - *br, static_cast<off_t>(fp->fptr));
        if(got < 0 && errno == EINTR) continue;
        if(got < 0) return FR_DISK_ERR;
        if(got == 0) break;
        *br += static_cast<UINT>(got);
        fp->fptr += static_cast<FSIZE_t>(got);
    }
    return FR_OK;
}

FRESULT f_write(FIL* fp, const void* buff, UINT btw, UINT* bw) {
    *bw = 0;
    FRESULT result = validate(fp);
    if(result != FR_OK) return result;
    if(!(fp->flag & FA_WRITE)) return FR_DENIED;
    // A full volume ends the write short, as FAT does.
    FSIZE_t end = grow(fp->fs, f_size_of(fp), fp->fptr + btw);
    // With fptr 4000, btw 2000 and grow returning 4096, only 96 bytes are written; an end at or
    // before fptr writes none.
    if(end < fp->fptr + btw) btw = static_cast<UINT>(end > fp->fptr ? end - fp->fptr : 0);
    const auto* bytes = static_cast<const uint8_t*>(buff);
    while(*bw < btw) {
        ssize_t put = pwrite(fp->fd, bytes + *bw, btw - *bw, static_cast<off_t>(fp->fptr));
        if(put < 0 && errno == EINTR) continue;
        // So does a full host disk.
        if(put < 0) return errno == ENOSPC ? FR_OK : FR_DISK_ERR;
        *bw += static_cast<UINT>(put);
        fp->fptr += static_cast<FSIZE_t>(put);
    }
    return FR_OK;
}

// A read-only 100-byte file asked for 500 stops at 100; a writable one is extended with ftruncate
// to as far as grow allows, and fptr lands there.
FRESULT f_lseek(FIL* fp, FSIZE_t ofs) {
    FRESULT result = validate(fp);
    if(result != FR_OK) return result;
    FSIZE_t size = f_size_of(fp);
    if(ofs > size) {
        // Past the end a writable file grows, as far as the volume's free
        // clusters go; a read-only one stops at its end.
        if(!(fp->flag & FA_WRITE)) {
            ofs = size;
        } else {
            ofs = grow(fp->fs, size, ofs);
            if(ofs > size && ftruncate(fp->fd, static_cast<off_t>(ofs)) != 0) return FR_DISK_ERR;
        }
    }
    fp->fptr = ofs;
    return FR_OK;
}

FRESULT f_truncate(FIL* fp) {
    FRESULT result = validate(fp);
    if(result != FR_OK) return result;
    if(!(fp->flag & FA_WRITE)) return FR_DENIED;
    // Cuts the file at the current position, which is where f_lseek or the last read or write left
    // it.
    return ftruncate(fp->fd, static_cast<off_t>(fp->fptr)) == 0 ? FR_OK : FR_DISK_ERR;
}

FRESULT f_sync(FIL* fp) {
    // Writes reach the host's files at once; nothing is cached here.
    return validate(fp);
}

// Asks the host each time, so the size follows writes at once; 0 for a null or closed file or a
// failed fstat.
FSIZE_t f_size_of(FIL* fp) {
    struct stat status {};
    if(!fp || fp->fd < 0 || fstat(fp->fd, &status) != 0) return 0;
    return static_cast<FSIZE_t>(status.st_size);
}

// The folder is read whole here; the root reuses locate's descriptor, any other folder is opened
// without following links.
FRESULT f_opendir(DIR* dp, const TCHAR* path) {
    if(!dp) return FR_INVALID_OBJECT;
    dp->listing = nullptr;
    dp->fs = nullptr;
    Location location;
    int vol = 0;
    FRESULT result = locate(path, location, &vol);
    if(result != FR_OK) return result;
    if(!location.exists || !S_ISDIR(location.status.st_mode)) return FR_NO_PATH;
    Fd folder;
    if(location.name.empty()) {
        folder = std::move(location.parent);
    } else {
        folder = Fd(openat(location.parent.get(), location.name.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if(folder.get() < 0) return FR_NO_PATH;
    // Held by unique_ptr so a failed listing is freed; the DIR takes it only on success.
    auto listing = std::make_unique<FF_DirListing>();
    if(!hostfs::list_entries(folder.get(), listing->entries)) return FR_DISK_ERR;
    dp->listing = listing.release();
    dp->fs = mounted[vol];
    dp->index = 0;
    return FR_OK;
}

FRESULT f_closedir(DIR* dp) {
    FRESULT result = validate(dp);
    if(dp && dp->listing) {
        delete dp->listing;
        dp->listing = nullptr;
        if(result == FR_NOT_READY) result = FR_OK;
    }
    return result;
}

// A null fno rewinds; the end of the listing reads as an empty fname with FR_OK, which is how a
// caller knows to stop.
FRESULT f_readdir(DIR* dp, FILINFO* fno) {
    FRESULT result = validate(dp);
    if(result != FR_OK) return result;
    if(!fno) {
        dp->index = 0;
        return FR_OK;
    }
    if(dp->index >= dp->listing->entries.size()) {
        fno->fname[0] = '\0';
        return FR_OK;
    }
    const hostfs::Entry& entry = dp->listing->entries[dp->index++];
    fill_info(fno, entry.name, entry.status);
    return FR_OK;
}

FRESULT f_stat(const TCHAR* path, FILINFO* fno) {
    Location location;
    FRESULT result = locate(path, location);
    if(result != FR_OK) return result;
    // The root is no entry of any folder, so it has no status to report.
    if(location.name.empty()) return FR_INVALID_NAME;
    if(!location.exists) return FR_NO_FILE;
    if(fno) fill_info(fno, location.name, location.status);
    return FR_OK;
}

FRESULT f_unlink(const TCHAR* path) {
    Location location;
    FRESULT result = locate(path, location);
    if(result != FR_OK) return result;
    if(location.name.empty()) return FR_INVALID_NAME;
    if(!location.exists) return FR_NO_FILE;
    // Folders are removed with AT_REMOVEDIR; a non-empty one fails with ENOTEMPTY, reported as
    // FR_DENIED.
    int flags = S_ISDIR(location.status.st_mode) ? AT_REMOVEDIR : 0;
    if(unlinkat(location.parent.get(), location.name.c_str(), flags) != 0) {
        return from_errno(errno);
    }
    return FR_OK;
}

FRESULT f_mkdir(const TCHAR* path) {
    Location location;
    int vol = 0;
    FRESULT result = locate(path, location, &vol);
    if(result != FR_OK) return result;
    if(location.name.empty()) return FR_INVALID_NAME;
    if(location.exists) return FR_EXIST;
    // A directory takes a cluster; FAT refuses one on a full volume.
    if(take_clusters(mounted[vol], 1) == 0) return FR_DENIED;
    if(mkdirat(location.parent.get(), location.name.c_str(), 0755) != 0) {
        return from_errno(errno);
    }
    return FR_OK;
}

// The volume comes from the path's prefix only; the rest of the path is not looked at.
FRESULT f_getfree(const TCHAR* path, DWORD* nclst, FATFS** fatfs) {
    int vol = 0;
    FRESULT result = parse_volume(&path, &vol);
    if(result != FR_OK) return result;
    FATFS* fs = nullptr;
    result = volume(vol, &fs);
    if(result != FR_OK) return result;
    // Counted afresh: the card folder may have changed outside the layer.
    DWORD free_clusters = count_free(fs);
    if(nclst) *nclst = free_clusters;
    if(fatfs) *fatfs = fs;
    return FR_OK;
}

FRESULT f_getlabel(const TCHAR* path, TCHAR* label, DWORD* vsn) {
    int vol = 0;
    FRESULT result = parse_volume(&path, &vol);
    if(result != FR_OK) return result;
    result = volume(vol);
    if(result != FR_OK) return result;
    std::optional<hostfs::Partition> partition = hostfs::read_partition(vol + 1);
    if(!partition) return FR_NO_FILESYSTEM;
    // Up to 11 characters plus the terminator are written, so `label` needs room for 12.
    if(label) {
        size_t length = std::min(partition->label.size(), kLabelMax);
        std::memcpy(label, partition->label.data(), length);
        label[length] = '\0';
    }
    if(vsn) *vsn = partition->serial;
    return FR_OK;
}

// The volume prefix is parsed out of the label text itself: "1:CARD" labels volume 1 "CARD". Up to
// 11 bytes, none of them control characters or the listed punctuation; an empty label clears it.
FRESULT f_setlabel(const TCHAR* label) {
    int vol = 0;
    FRESULT result = parse_volume(&label, &vol);
    if(result != FR_OK) return result;
    result = volume(vol);
    if(result != FR_OK) return result;
    std::string text = label;
    if(text.size() > kLabelMax) return FR_INVALID_NAME;
    for(unsigned char c : text) {
        if(c < 0x20 || std::strchr("\"*+,.:;<=>?[]|\x7F", c)) return FR_INVALID_NAME;
    }
    std::optional<hostfs::Partition> partition = hostfs::read_partition(vol + 1);
    if(!partition) return FR_NO_FILESYSTEM;
    partition->label = text;
    return hostfs::write_partition(vol + 1, *partition) ? FR_OK : FR_DISK_ERR;
}

// The work buffer is only checked for size. The partition keeps its size; its folder is emptied,
// its label cleared and its serial drawn anew.
FRESULT f_mkfs(const TCHAR* path, const MKFS_PARM* opt, void* work, UINT len) {
    int vol = 0;
    FRESULT result = parse_volume(&path, &vol);
    if(result != FR_OK) return result;
    if(!work || len < FF_MAX_SS) return FR_NOT_ENOUGH_CORE;
    if(!card_ready()) return FR_NOT_READY;
    std::optional<hostfs::Partition> partition = hostfs::read_partition(vol + 1);
    if(!partition || partition->sectors == 0) return FR_MKFS_ABORTED;
    // Formatting takes the volume away from its mounted object.
    if(mounted[vol]) mounted[vol]->fs_type = 0;
    BYTE fmt = opt && opt->fmt ? opt->fmt : FM_ANY;
    uint32_t sectors = partition->sectors;
    // exFAT when it is the only format asked for or the volume has at least 0x8000000 sectors;
    // FAT32 from 0x40000 sectors; else FAT16 if FM_FAT is allowed. FM_ANY on 0x100000 sectors
    // gives FAT32, FM_FAT32 alone on a smaller volume aborts.
    if((fmt & FM_EXFAT) && (fmt == FM_EXFAT || sectors >= 0x8000000)) {
        partition->fs = "exfat";
    } else if((fmt & FM_FAT32) && sectors >= 0x40000) {
        partition->fs = "fat32";
    } else if(fmt & FM_FAT) {
        partition->fs = "fat16";
    } else {
        return FR_MKFS_ABORTED;
    }
    partition->label.clear();
    partition->serial = std::random_device{}();
    if(!hostfs::recreate_folder(hostfs::partition_folder(vol + 1))) return FR_DISK_ERR;
    return hostfs::write_partition(vol + 1, *partition) ? FR_OK : FR_DISK_ERR;
}

// Lays the partitions end to end from sector 2048. A table entry of at most 100 is a percentage of
// the whole card, a larger one a sector count, each clipped to what is left: on 1000000 sectors,
// {50, 100} gives 500000 and then 497952. Every partition loses its folder and is left
// unformatted, so mounting fails until f_mkfs.
FRESULT f_fdisk(BYTE pdrv, const LBA_t ptbl[], void* work) {
    if(pdrv != kDrive || !ptbl || !work) return FR_INVALID_PARAMETER;
    uint32_t total = 0;
    if(!card_ready(&total)) return FR_NOT_READY;
    constexpr uint32_t kFirstSector = 2048;
    uint32_t next = kFirstSector;
    for(int partition = 1; partition <= FF_VOLUMES; partition++) {
        if(mounted[partition - 1]) mounted[partition - 1]->fs_type = 0;
        uint32_t left = total > next ? total - next : 0;
        uint64_t size = ptbl[partition - 1];
        // A zero first entry empties every partition; a zero second entry empties the second one.
        if(ptbl[0] == 0 || (partition == 2 && ptbl[1] == 0)) size = 0;
        if(size <= 100) size = uint64_t{total} * size / 100;
        if(size > left) size = left;
        hostfs::Partition description{"none", "", 0, static_cast<uint32_t>(size)};
        if(!hostfs::remove_folder(hostfs::partition_folder(partition)) ||
           !hostfs::write_partition(partition, description)) {
            return FR_DISK_ERR;
        }
        next += static_cast<uint32_t>(size);
    }
    return FR_OK;
}

}  // extern "C"
