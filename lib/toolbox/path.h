#pragma once

// Path helpers on ToviString; "/" is the only separator.

#include <stddef.h>

#include "tovi/core/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// Trims blanks, line ends and tabs at both ends, then every trailing "/".
void path_cleanup(ToviString* path);
// Everything after the last "/" (all when there is none); when the only "/"
// is the first character, `name` is left as it is. `trim_ext` cuts at the
// last ".".
void path_extract_filename(ToviString* path, ToviString* name, bool trim_ext);
// From after the last "/" up to the last ".".
void path_extract_filename_no_ext(const char* path, ToviString* filename);
// The text from the last "." into `ext` (cut to fit), when that "." follows
// the last "/"; otherwise `ext` is left as it is.
void path_extract_extension(ToviString* path, char* ext, size_t ext_len_max);
// The cleaned path up to its last "/".
void path_extract_dirname(const char* path, ToviString* dirname);
// "path/suffix" with the separators between them made one.
void path_append(ToviString* path, const char* suffix);
void path_concat(const char* path, const char* suffix, ToviString* out_path);

#ifdef __cplusplus
}
#endif
