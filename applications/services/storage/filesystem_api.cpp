/*
 * Gives a text for each storage error code and tests the directory flag of a FileInfo.
 */
#include "filesystem_api_defines.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<const char*, 10> kErrorTexts = {
    "OK",
    "filesystem not ready",
    "file/dir already exist",
    "file/dir not exist",
    "invalid parameter",
    "access denied",
    "invalid name/path",
    "internal error",
    "function not implemented",
    "file is already open",
};

}  // namespace

extern "C" {

const char* filesystem_api_error_get_desc(FS_Error error_id) {
    auto index = static_cast<size_t>(error_id);
    // Codes of 10 and above give "unknown error" instead of reading past the table.
    return index < kErrorTexts.size() ? kErrorTexts[index] : "unknown error";
}

bool file_info_is_dir(const FileInfo* file_info) {
    // Any set FSF_DIRECTORY bit makes this true.
    return file_info->flags & FSF_DIRECTORY;
}

}  // extern "C"
