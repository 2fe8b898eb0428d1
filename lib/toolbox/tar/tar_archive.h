#pragma once

// Tar archives on the card, plain or heatshrink-compressed (".ths": the
// header "HSDS", a version byte, the window and lookahead sizes as powers of
// two, then the compressed tar). Entries are only ever unpacked inside the
// destination folder: absolute names, ".." and links are refused.

#include <stdbool.h>

#include "storage.h"
#include "tovi/core/string.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TarArchive TarArchive;

typedef enum {
    TarOpenModeRead = 'r',
    TarOpenModeWrite = 'w',
    TarOpenModeReadHeatshrink = 'h',
} TarOpenMode;

// False skips the entry.
typedef bool (*tar_unpack_file_cb)(const char* name, bool is_directory, void* context);
// May rewrite an entry's name in place before it is joined to the destination.
typedef void (*Storage_name_converter)(ToviString* name);

TarArchive* tar_archive_alloc(Storage* storage);
// Closes an open archive first.
void tar_archive_free(TarArchive* archive);
bool tar_archive_open(TarArchive* archive, const char* path, TarOpenMode mode);
void tar_archive_close(TarArchive* archive);
// ".ths" files are compressed; everything else is plain.
TarOpenMode tar_archive_get_mode_for_path(const char* path);
void tar_archive_set_file_callback(TarArchive* archive, tar_unpack_file_cb callback, void* context);
// True when every entry was visited without a failure that stops it.
bool tar_archive_unpack_to(TarArchive* archive,
                           const char* destination,
                           Storage_name_converter converter);

#ifdef __cplusplus
}
#endif
