#pragma once

// The C library's low-level file calls over the storage service, for code
// that reads files with standard C functions (the animation library). The
// flag values are the board C library's: write-only 1, read-write 2, append
// 8, create 0x200, truncate 0x400.

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Storage Storage;
struct stat;

#define STORAGE_POSIX_O_WRONLY 0x0001
#define STORAGE_POSIX_O_RDWR 0x0002
#define STORAGE_POSIX_O_APPEND 0x0008
#define STORAGE_POSIX_O_CREAT 0x0200
#define STORAGE_POSIX_O_TRUNC 0x0400

// Made once by the service at its start; a second call stops the system.
void storage_posix_init(Storage* storage);

// The smallest free descriptor from 0 up, or -1 when the file cannot be
// opened. Append, with or without create, keeps the content and starts at
// the end; create without it empties the file.
int _open(const char* path, int flags, ...);
int _close(int fd);
ssize_t _read(int fd, void* buf, size_t count);
ssize_t _write(int fd, const void* buf, size_t count);
// Always an absolute seek: whence 0 from the start, 1 from the current
// position, 2 from the end (a result below 0 becomes 0). -1 when it fails.
off_t _lseek(int fd, off_t pos, int whence);
// A regular file with its size.
int _fstat(int fd, struct stat* st);
int _isatty(int fd);

#ifdef __cplusplus
}
#endif
