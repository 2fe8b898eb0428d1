#pragma once

// One storage service for the whole test process, over a card in a data
// folder of the process's own. Each test starts from two empty areas, the
// backup area read-only as after start-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "storage.h"

namespace test {

class StorageTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The host folder of an area: "ext" or "bkp".
    static std::filesystem::path area(const std::string& name);
    static std::filesystem::path data_folder();

    // Writes `content` to `path` inside the card's host folders.
public:
    static void put(const std::filesystem::path& path, const std::string& content);
    static std::string get(const std::filesystem::path& path);

protected:
    // Runs `body` in a thread of its own with `appid` and waits for it.
    static void run_as(const char* appid, const std::function<void()>& body);

    Storage* storage = nullptr;
};

// A handle freed with the scope.
class FileHandle {
public:
    explicit FileHandle(Storage* storage) : file_(storage_file_alloc(storage)) {}
    ~FileHandle() { storage_file_free(file_); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    File* get() const { return file_; }
    operator File*() const { return file_; }

private:
    File* file_;
};

// Writes `content` through the storage API; true when all of it was stored.
bool write_file(Storage* storage, const char* path, const std::string& content);
// Reads a whole file through the storage API; empty on failure.
std::string read_file(Storage* storage, const char* path);

}  // namespace test
