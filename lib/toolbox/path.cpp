/*
 * Edits slash-separated paths held in ToviStrings or C strings. path_cleanup is the first step of
 * path_extract_dirname and path_append, and path_concat builds on path_append; the extract
 * functions split a path at its last '/' and '.'.
 */
#include "path.h"

#include <cstring>

#include "tovi/core/check.h"

namespace {

constexpr const char* kBlanks = " \n\r\t";

}  // namespace

extern "C" {

void path_cleanup(ToviString* path) {
    tovi_string_trim(path, kBlanks);
    // Slashes go one at a time, so "/a/b//" ends as "/a/b" and "/" ends empty.
    while(tovi_string_size(path) > 0 &&
          tovi_string_get_char(path, tovi_string_size(path) - 1) == '/') {
        tovi_string_left(path, tovi_string_size(path) - 1);
    }
}

void path_extract_filename(ToviString* path, ToviString* name, bool trim_ext) {
    tovi_check(path);
    tovi_check(name);
    size_t slash = tovi_string_search_rchar(path, '/', 0);
    if(slash == 0) return;
    size_t start = slash == TOVI_STRING_NOT_FOUND ? 0 : slash + 1;
    tovi_string_set_n(name, path, start, tovi_string_size(path) - start);
    if(trim_ext) {
        // Searched in name, after the directory is cut off: "/ext/a.txt" gives slash 4, start 5,
        // name "a.txt", then "a".
        size_t dot = tovi_string_search_rchar(name, '.', 0);
        if(dot != TOVI_STRING_NOT_FOUND) tovi_string_left(name, dot);
    }
}

void path_extract_filename_no_ext(const char* path, ToviString* filename) {
    tovi_check(path);
    tovi_check(filename);
    const char* slash = std::strrchr(path, '/');
    const char* start = slash ? slash + 1 : path;
    // Searched from start, so a dot in a directory, as in "/a.b/c", is ignored and "c" is kept
    // whole.
    const char* dot = std::strrchr(start, '.');
    size_t length = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
    ToviString* text = tovi_string_alloc_set_str(start);
    tovi_string_set_n(filename, text, 0, length);
    tovi_string_free(text);
}

void path_extract_extension(ToviString* path, char* ext, size_t ext_len_max) {
    tovi_check(path);
    tovi_check(ext);
    size_t dot = tovi_string_search_rchar(path, '.', 0);
    size_t slash = tovi_string_search_rchar(path, '/', 0);
    if(dot == TOVI_STRING_NOT_FOUND || ext_len_max == 0) return;
    if(slash != TOVI_STRING_NOT_FOUND && dot < slash) return;
    const char* text = tovi_string_get_cstr(path) + dot;
    size_t length = std::strlen(text);
    // ext_len_max counts the terminator and the dot is kept: "/a/f.json" with ext_len_max 4 gives
    // ".js".
    if(length > ext_len_max - 1) length = ext_len_max - 1;
    std::memcpy(ext, text, length);
    ext[length] = '\0';
}

void path_extract_dirname(const char* path, ToviString* dirname) {
    tovi_check(path);
    tovi_check(dirname);
    tovi_string_set_str(dirname, path);
    path_cleanup(dirname);
    size_t slash = tovi_string_search_rchar(dirname, '/', 0);
    // "/ext/apps/" is cleaned to "/ext/apps" and cut to "/ext"; with no slash the cleaned path
    // stays whole.
    if(slash != TOVI_STRING_NOT_FOUND) tovi_string_left(dirname, slash);
}

void path_append(ToviString* path, const char* suffix) {
    tovi_check(path);
    tovi_check(suffix);
    path_cleanup(path);
    ToviString* tail = tovi_string_alloc_set_str(suffix);
    tovi_string_trim(tail, kBlanks);
    // Both trims leave one separator: "/ext/" and " /apps/ " give "/ext/apps".
    tovi_string_trim(tail, "/");
    tovi_string_cat_printf(path, "/%s", tovi_string_get_cstr(tail));
    tovi_string_free(tail);
}

void path_concat(const char* path, const char* suffix, ToviString* out_path) {
    tovi_check(out_path);
    tovi_string_set_str(out_path, path);
    path_append(out_path, suffix);
}

}  // extern "C"
