#pragma once

// A fresh folder for a test, removed with its content when the object goes.
//
// Every folder a test process makes lives in one run folder under the
// system's temporary folder, which the process removes when it ends. The
// children that death tests start (the test binary run again, or forked)
// find the run folder through the environment and make theirs inside it:
// they end without running destructors, so their folders go with the
// parent's run folder.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace test {

namespace temp_dir_internal {

constexpr const char* kRunFolderVariable = "ORVO_TEST_RUN_FOLDER";

inline std::filesystem::path make_folder(const std::filesystem::path& parent) {
    std::string pattern = (parent / "orvo-test-XXXXXX").string();
    if(!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        abort();
    }
    return pattern;
}

class RunFolder {
public:
    RunFolder() {
        const char* inherited = getenv(kRunFolderVariable);
        std::error_code ignored;
        if(inherited && std::filesystem::is_directory(inherited, ignored)) {
            path_ = inherited;
            return;
        }
        path_ = make_folder(std::filesystem::temp_directory_path());
        owner_ = getpid();
        setenv(kRunFolderVariable, path_.c_str(), 1);
    }
    // Only the process that made it removes it: a forked child that ends
    // normally must not take its parent's folders.
    ~RunFolder() {
        if(owner_ != getpid()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    pid_t owner_ = -1;
};

inline RunFolder& run_folder() {
    static RunFolder folder;
    return folder;
}

// Made while the process starts, before any test can start a child.
inline const bool run_folder_made = (run_folder(), true);

}  // namespace temp_dir_internal

class TempDir {
public:
    TempDir() : path_(temp_dir_internal::make_folder(temp_dir_internal::run_folder().path())) {}
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace test
