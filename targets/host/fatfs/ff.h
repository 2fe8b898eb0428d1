#pragma once

// The FAT file-system interface of the host build: the FatFs calls, types and
// result codes the storage service uses, over folders of the simulated SD
// card instead of its blocks. The board links the real FatFs with the same
// names. What the layer keeps of FAT:
//   - volumes "0:" and "1:" are partitions 1 and 2 of physical drive 0;
//   - names are UTF-8, looked up ignoring letter case as FAT does it (each
//     character through ff_wtoupper, so "É.txt" is "é.txt") and keep the
//     case they were created with; long names up to 255 bytes;
//   - trailing dots and spaces are no part of a name ("a.txt." and "a.txt "
//     are "a.txt");
//   - the characters FAT refuses ("*:<>?|\ and control characters), text
//     that is no UTF-8 and names of dots and spaces only (so "." and "..")
//     give FR_INVALID_NAME, so no path leaves its volume;
//   - a volume holds as much as its clusters: a write or a seek that grows a
//     file past the free clusters ends short with FR_OK, and f_mkdir gives
//     FR_DENIED, as FAT does on a full volume;
//   - symbolic links placed in the card folder are never followed;
//   - no file locking: a file may be open through several objects at once.
// Card presence and size come from the block driver (diskio.h). Not
// thread-safe: one thread enters the file system.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef unsigned int UINT;
typedef char TCHAR;
typedef uint64_t FSIZE_t;
typedef uint32_t LBA_t;

#define FF_VOLUMES 2
#define FF_MAX_LFN 255
#define FF_LFN_BUF 255
#define FF_MIN_SS 512
#define FF_MAX_SS 512

typedef enum {
    FR_OK = 0,
    FR_DISK_ERR,
    FR_INT_ERR,
    FR_NOT_READY,
    FR_NO_FILE,
    FR_NO_PATH,
    FR_INVALID_NAME,
    FR_DENIED,
    FR_EXIST,
    FR_INVALID_OBJECT,
    FR_WRITE_PROTECTED,
    FR_INVALID_DRIVE,
    FR_NOT_ENABLED,
    FR_NO_FILESYSTEM,
    FR_MKFS_ABORTED,
    FR_TIMEOUT,
    FR_LOCKED,
    FR_NOT_ENOUGH_CORE,
    FR_TOO_MANY_OPEN_FILES,
    FR_INVALID_PARAMETER,
} FRESULT;

// File system types.
#define FS_FAT12 1
#define FS_FAT16 2
#define FS_FAT32 3
#define FS_EXFAT 4

// Open modes.
#define FA_READ 0x01
#define FA_WRITE 0x02
#define FA_OPEN_EXISTING 0x00
#define FA_CREATE_NEW 0x04
#define FA_CREATE_ALWAYS 0x08
#define FA_OPEN_ALWAYS 0x10
#define FA_OPEN_APPEND 0x30

// Attributes.
#define AM_RDO 0x01
#define AM_HID 0x02
#define AM_SYS 0x04
#define AM_DIR 0x10
#define AM_ARC 0x20

// Format options.
#define FM_FAT 0x01
#define FM_FAT32 0x02
#define FM_EXFAT 0x04
#define FM_ANY 0x07
#define FM_SFD 0x08

typedef struct {
    BYTE fs_type;  // 0: not mounted
    BYTE pdrv;
    BYTE vol;
    WORD csize;       // sectors per cluster
    DWORD n_fatent;   // clusters + 2
    DWORD free_clst;  // free clusters; 0xFFFFFFFF until counted
} FATFS;

typedef struct {
    FATFS* fs;
    int fd;  // -1: not open
    BYTE flag;
    FSIZE_t fptr;
} FIL;

typedef struct FF_DirListing FF_DirListing;

typedef struct {
    FATFS* fs;
    FF_DirListing* listing;  // the entries as they were at open
    DWORD index;
} DIR;

typedef struct {
    FSIZE_t fsize;
    WORD fdate;
    WORD ftime;
    BYTE fattrib;
    TCHAR fname[FF_LFN_BUF + 1];
} FILINFO;

typedef struct {
    BYTE fmt;
    BYTE n_fat;
    UINT align;
    UINT n_root;
    DWORD au_size;
} MKFS_PARM;

FRESULT f_mount(FATFS* fs, const TCHAR* path, BYTE opt);
// Null `fs` unmounts.
#define f_unmount(path) f_mount(0, path, 0)

FRESULT f_open(FIL* fp, const TCHAR* path, BYTE mode);
FRESULT f_close(FIL* fp);
FRESULT f_read(FIL* fp, void* buff, UINT btr, UINT* br);
FRESULT f_write(FIL* fp, const void* buff, UINT btw, UINT* bw);
FRESULT f_lseek(FIL* fp, FSIZE_t ofs);
FRESULT f_truncate(FIL* fp);
FRESULT f_sync(FIL* fp);
FSIZE_t f_size_of(FIL* fp);
#define f_tell(fp) ((fp)->fptr)
#define f_size(fp) f_size_of(fp)
#define f_eof(fp) ((int)((fp)->fptr == f_size_of(fp)))

FRESULT f_opendir(DIR* dp, const TCHAR* path);
FRESULT f_closedir(DIR* dp);
// At the end fno->fname is empty; a null `fno` rewinds.
FRESULT f_readdir(DIR* dp, FILINFO* fno);
#define f_rewinddir(dp) f_readdir((dp), 0)

FRESULT f_stat(const TCHAR* path, FILINFO* fno);
FRESULT f_unlink(const TCHAR* path);
FRESULT f_mkdir(const TCHAR* path);
FRESULT f_getfree(const TCHAR* path, DWORD* nclst, FATFS** fatfs);
FRESULT f_getlabel(const TCHAR* path, TCHAR* label, DWORD* vsn);
FRESULT f_setlabel(const TCHAR* label);
FRESULT f_mkfs(const TCHAR* path, const MKFS_PARM* opt, void* work, UINT len);
FRESULT f_fdisk(BYTE pdrv, const LBA_t ptbl[], void* work);

// FAT's up-case conversion of one character, by which names are compared.
DWORD ff_wtoupper(DWORD uni);

#ifdef __cplusplus
}
#endif
