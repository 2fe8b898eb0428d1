#pragma once

// MD5 of a file on the card.

#include <stdint.h>

#include "storage.h"
#include "tovi/core/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// `file` is a closed handle used for the reading. False when the file cannot
// be opened or read; the digest is written in any case; `error` (may be
// null) tells the file's error.
bool md5_calc_file(File* file, const char* path, uint8_t output[16], FS_Error* error);
// 32 lowercase hexadecimal digits.
bool md5_string_calc_file(File* file, const char* path, ToviString* output, FS_Error* error);

#ifdef __cplusplus
}
#endif
