/*
 * Starts one storage service for the whole process over a temporary data folder, then gives every
 * test emptied backup and main area folders and an open storage record. SetUpTestSuite runs once
 * per test suite but does its work only on the first call, so later suites reuse the same service
 * and folder. SetUp and TearDown pair one record open with one close per test. put and get touch
 * the card's host files directly, write_file and read_file go through the storage API, and run_as
 * runs a body on its own thread with a chosen application id.
 */
#include "storage_fixture.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "host_platform.h"
#include "temp_dir.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"
#include "tovi_hal_sdmmc.h"

namespace test {

namespace {

// One for the whole process, as the service it serves; removed at exit.
std::optional<TempDir> data_dir;

struct RunContext {
    const std::function<void()>* body;
};

// Calls the std::function passed through RunContext; the pointer stays valid because run_as joins
// the thread before returning.
int32_t run_body(void* context) {
    (*static_cast<RunContext*>(context)->body)();
    return 0;
}

void empty_folder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for(const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }
}

}  // namespace

void StorageTest::SetUpTestSuite() {
    // Later suites find the folder already set and skip the rest, so only one service thread is
    // ever started.
    if(data_dir) return;
    data_dir.emplace();
    host_platform_set_data_dir(data_dir->path().c_str());
    tovi_hal_sdmmc_init(true);
    ToviThread* thread = tovi_thread_alloc_service("StorageSrv", 8192, storage_srv, nullptr);
    tovi_thread_set_appid(thread, "storage");
    tovi_thread_start(thread);
    tovi_record_open(RECORD_STORAGE);
    tovi_record_close(RECORD_STORAGE);
}

void StorageTest::SetUp() {
    empty_folder(area("ext"));
    empty_folder(area("bkp"));
    storage = static_cast<Storage*>(tovi_record_open(RECORD_STORAGE));
    // Restores read-only after any earlier test that made the backup area writable.
    storage_backup_set_readonly(storage, true);
}

void StorageTest::TearDown() {
    tovi_record_close(RECORD_STORAGE);
}

std::filesystem::path StorageTest::data_folder() {
    return data_dir->path();
}

std::filesystem::path StorageTest::area(const std::string& name) {
    // "bkp" maps to part1; every other name, "ext" included, maps to part2.
    return data_dir->path() / "sdcard" / (name == "bkp" ? "part1" : "part2");
}

void StorageTest::put(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string StorageTest::get(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void StorageTest::run_as(const char* appid, const std::function<void()>& body) {
    RunContext context{&body};
    ToviThread* thread = tovi_thread_alloc_ex("StorageTestApp", 16384, run_body, &context);
    // Set before start, so the body's storage calls are made as that application.
    tovi_thread_set_appid(thread, appid);
    tovi_thread_start(thread);
    tovi_thread_join(thread);
    tovi_thread_free(thread);
}

bool write_file(Storage* storage, const char* path, const std::string& content) {
    FileHandle file(storage);
    // && skips the write when the open fails; the handle is freed either way.
    return storage_file_open(file, path, FSAM_WRITE, FSOM_CREATE_ALWAYS) &&
           storage_file_write(file, content.data(), content.size()) == content.size();
}

std::string read_file(Storage* storage, const char* path) {
    FileHandle file(storage);
    if(!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) return {};
    std::string content(storage_file_size(file), '\0');
    // Shrinks the string to the bytes actually read. A failed open above also returns empty, the
    // same as an empty file.
    content.resize(storage_file_read(file, content.data(), content.size()));
    return content;
}

}  // namespace test
