#pragma once

// The build record: what was built, from which commit, when and for which
// hardware. One constant instance per firmware image.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VERSION_MAGIC 0xBE40U
#define VERSION_MAJOR 1U
#define VERSION_MINOR 1U

// Hardware target numbers.
#define VERSION_TARGET_HOST 0U

typedef struct {
    uint16_t magic;
    uint8_t major;
    uint8_t minor;
    const char* git_hash;  // short commit hash
    const char* git_branch;
    const char* build_date;  // year-month-day
    const char* version;     // release tag, "unknown" without one
    uint8_t target;
    bool build_is_dirty;
    const char* firmware_origin;
    const char* git_origin;  // repository origin
} Version;

// The record of this image.
const Version* version_get(void);

// Each accessor takes a null record too and then answers the built-in
// value; the dirty flag then answers false.
const char* version_get_githash(const Version* version);
const char* version_get_gitbranch(const Version* version);
// Always "0".
const char* version_get_gitbranchnum(const Version* version);
const char* version_get_builddate(const Version* version);
const char* version_get_version(const Version* version);
uint8_t version_get_target(const Version* version);
bool version_get_dirty_flag(const Version* version);
const char* version_get_firmware_origin(const Version* version);
const char* version_get_git_origin(const Version* version);

#ifdef __cplusplus
}
#endif
