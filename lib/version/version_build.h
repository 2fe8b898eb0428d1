#pragma once

// Facts of the build, written by version_build.cmake at every build.

#include <stdbool.h>

extern "C" {
extern const char VERSION_BUILD_GIT_HASH[];
extern const char VERSION_BUILD_GIT_BRANCH[];
extern const char VERSION_BUILD_GIT_ORIGIN[];
extern const char VERSION_BUILD_DATE[];
extern const bool VERSION_BUILD_IS_DIRTY;
}
