/*
 * Holds the one constant build record of this image, filled from the build-generated facts and
 * fixed constants, and reads its fields for any record a caller passes in. Every string accessor
 * sends a null record to the built-in one through or_builtin; the dirty flag and the branch number
 * do not use or_builtin.
 */
#include "version/version.h"

#include "version_build.h"

#ifndef VERSION_BUILD_TARGET
#error "VERSION_BUILD_TARGET names the hardware target of the build"
#endif

namespace {

constexpr const char* kUnknown = "unknown";

// The release tag is never set from the build, so version_get_version on this record answers
// kUnknown.
const Version kVersion = {
    .magic = VERSION_MAGIC,
    .major = VERSION_MAJOR,
    .minor = VERSION_MINOR,
    .git_hash = VERSION_BUILD_GIT_HASH,
    .git_branch = VERSION_BUILD_GIT_BRANCH,
    .build_date = VERSION_BUILD_DATE,
    .version = kUnknown,
    .target = VERSION_BUILD_TARGET,
    .build_is_dirty = VERSION_BUILD_IS_DIRTY,
    .firmware_origin = "Official",
    .git_origin = VERSION_BUILD_GIT_ORIGIN,
};

// Callers may hold no record (a build without one): they get ours.
const Version& or_builtin(const Version* version) {
    return version ? *version : kVersion;
}

}  // namespace

extern "C" {

const Version* version_get(void) {
    return &kVersion;
}

const char* version_get_githash(const Version* version) {
    return or_builtin(version).git_hash;
}

const char* version_get_gitbranch(const Version* version) {
    return or_builtin(version).git_branch;
}

const char* version_get_gitbranchnum(const Version* version) {
    (void)version;
    return "0";
}

const char* version_get_builddate(const Version* version) {
    return or_builtin(version).build_date;
}

const char* version_get_version(const Version* version) {
    return or_builtin(version).version;
}

uint8_t version_get_target(const Version* version) {
    return or_builtin(version).target;
}

// Unlike the other accessors, a null record reads false here rather than the built-in flag, so a
// dirty build asked with null still answers false.
bool version_get_dirty_flag(const Version* version) {
    return version ? version->build_is_dirty : false;
}

const char* version_get_firmware_origin(const Version* version) {
    return or_builtin(version).firmware_origin;
}

const char* version_get_git_origin(const Version* version) {
    return or_builtin(version).git_origin;
}

}  // extern "C"
