# Writes the build facts source (version_build.h) for the tree in SOURCE_DIR
# to OUTPUT. Run at every build; the file is rewritten only when a fact
# changed, so an unchanged tree rebuilds nothing. Without git or outside a
# checkout (a source tarball) the facts are "unknown".
#
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P version_build.cmake

set(git_hash unknown)
set(git_branch unknown)
set(git_origin unknown)
set(dirty false)

# Only the tree's own repository counts, never one it was unpacked into.
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
    function(git_fact variable)
        execute_process(COMMAND "${GIT_EXECUTABLE}" --no-optional-locks ${ARGN}
            WORKING_DIRECTORY "${SOURCE_DIR}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_QUIET
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(result EQUAL 0 AND NOT output STREQUAL "")
            set(${variable} "${output}" PARENT_SCOPE)
        endif()
    endfunction()

    git_fact(git_hash rev-parse --short HEAD)
    git_fact(git_branch rev-parse --abbrev-ref HEAD)
    git_fact(git_origin remote get-url origin)
    # Untracked files do not make a build dirty; changes to tracked ones do.
    set(changes "")
    git_fact(changes status --porcelain --untracked-files=no)
    if(NOT changes STREQUAL "")
        set(dirty true)
    endif()
endif()

string(TIMESTAMP build_date "%Y-%m-%d")

function(c_string variable text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${variable} "\"${text}\"" PARENT_SCOPE)
endfunction()

c_string(git_hash "${git_hash}")
c_string(git_branch "${git_branch}")
c_string(git_origin "${git_origin}")
c_string(build_date "${build_date}")

set(content "// Written by version_build.cmake at build time; do not edit.

#include \"version_build.h\"

extern \"C\" {
const char VERSION_BUILD_GIT_HASH[] = ${git_hash};
const char VERSION_BUILD_GIT_BRANCH[] = ${git_branch};
const char VERSION_BUILD_GIT_ORIGIN[] = ${git_origin};
const char VERSION_BUILD_DATE[] = ${build_date};
const bool VERSION_BUILD_IS_DIRTY = ${dirty};
}
")

set(previous "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
