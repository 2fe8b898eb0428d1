// The toolbox helpers over the card: file streams, the directory walker,
// JSON settings files and MD5 against md5sum.

#include <cjson/cJSON.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dir_walk.h"
#include "json_config.h"
#include "md5_calc.h"
#include "storage_fixture.h"
#include "stream/file_stream.h"
#include "test_runtime.h"

namespace {

using ToolboxFiles = test::StorageTest;
using test::FileHandle;

// The rows run in order against one stream over a ten-byte file, so each starts where the last
// left off: 4 from the start, then +3 gives 7, -2 gives 5, and -1 from the end gives 9. Failing
// seeks still move the position: 10 past the end clamps to 10, and -20 from the current position
// clamps to 0, each returning false.
TEST_F(ToolboxFiles, FileStreamSeeksClampToTheFileAndReportIt) {
    put(area("ext") / "s.bin", "0123456789");
    Stream* stream = file_stream_alloc(storage);
    ASSERT_TRUE(file_stream_open(stream, "/ext/s.bin", FSAM_READ_WRITE, FSOM_OPEN_EXISTING));
    struct {
        int32_t offset;
        StreamOffset type;
        bool result;
        size_t position;
    } const seeks[] = {
        {4, StreamOffsetFromStart, true, 4},    {3, StreamOffsetFromCurrent, true, 7},
        {-2, StreamOffsetFromCurrent, true, 5}, {-1, StreamOffsetFromEnd, true, 9},
        {10, StreamOffsetFromEnd, false, 10},   {-20, StreamOffsetFromCurrent, false, 0},
    };
    for(const auto& seek : seeks) {
        EXPECT_EQ(stream_seek(stream, seek.offset, seek.type), seek.result) << seek.offset;
        EXPECT_EQ(stream_tell(stream), seek.position) << seek.offset;
    }
    // 7 is no StreamOffset value, so the seek must be refused.
    EXPECT_FALSE(stream_seek(stream, 0, static_cast<StreamOffset>(7)));
    EXPECT_EQ(stream_size(stream), 10u);
    // Cleaning truncates the file to size 0 and must leave no error recorded.
    stream_clean(stream);
    EXPECT_EQ(stream_size(stream), 0u);
    EXPECT_EQ(file_stream_get_error(stream), FSE_OK);
    stream_free(stream);
}

// Insert callback for stream_delete_and_insert. It succeeds only if all five bytes were written,
// and it ignores its context.
bool insert_hello(Stream* stream, const void*) {
    return stream_write(stream, reinterpret_cast<const uint8_t*>("HELLO"), 5) == 5;
}

TEST_F(ToolboxFiles, StreamsCopyAndEditInPlace) {
    std::string content(1500, 'c');
    content[0] = 'A';
    content[1499] = 'Z';
    put(area("ext") / "from", content);
    Stream* from = file_stream_alloc(storage);
    Stream* to = file_stream_alloc(storage);
    ASSERT_TRUE(file_stream_open(from, "/ext/from", FSAM_READ, FSOM_OPEN_EXISTING));
    ASSERT_TRUE(file_stream_open(to, "/ext/to", FSAM_READ_WRITE, FSOM_CREATE_ALWAYS));
    // The source is freed as soon as the copy ends, while the destination stays open for the edit
    // below.
    EXPECT_EQ(stream_copy_full(from, to), 1500u);
    stream_free(from);
    EXPECT_EQ(get(area("ext") / "to"), content);

    // From position 1, deleting 1497 bytes removes indices 1 to 1497 and keeps 'A' plus the last
    // "cZ". HELLO goes in their place, giving "AHELLOcZ" with the position just after the insert,
    // at 1+5=6.
    ASSERT_TRUE(stream_seek(to, 1, StreamOffsetFromStart));
    EXPECT_TRUE(stream_delete_and_insert(to, 1497, insert_hello, nullptr));
    EXPECT_EQ(stream_tell(to), 6u);
    stream_free(to);
    EXPECT_EQ(get(area("ext") / "to"), "AHELLOcZ");
    // The in-place edit must leave no scratch file in the folder.
    EXPECT_FALSE(std::filesystem::exists(area("ext") / ".scratch.pad"));
}

// A struct whose only member is a null pointer poses as a Stream. The file-stream call is expected
// to stop the system through tovi_check rather than read it.
TEST(ToolboxStreamMisuse, AnotherKindOfStreamStopsTheSystem) {
    struct Other {
        const void* vtable;
    } other{nullptr};
    EXPECT_CRASH(file_stream_get_error(reinterpret_cast<Stream*>(&other)), "tovi_check failed");
}

struct Walked {
    std::vector<std::string> paths;
};

// Walks path and collects each entry as its full path, with a slash added to directories. It
// expects the walk to end with DirWalkLast, not an error. The filter gets a null context, and the
// walker and string are freed before returning.
std::vector<std::string> walk(Storage* storage,
                              const char* path,
                              bool recursive,
                              DirWalkFilterCb filter = nullptr) {
    DirWalk* walk = dir_walk_alloc(storage);
    dir_walk_set_recursive(walk, recursive);
    dir_walk_set_filter_cb(walk, filter, nullptr);
    std::vector<std::string> paths;
    EXPECT_TRUE(dir_walk_open(walk, path));
    ToviString* entry = tovi_string_alloc();
    FileInfo info;
    DirWalkResult result;
    // Any result other than DirWalkOK ends the loop and is checked below.
    while((result = dir_walk_read(walk, entry, &info)) == DirWalkOK) {
        paths.push_back(std::string(tovi_string_get_cstr(entry)) +
                        (file_info_is_dir(&info) ? "/" : ""));
    }
    EXPECT_EQ(result, DirWalkLast);
    tovi_string_free(entry);
    dir_walk_close(walk);
    dir_walk_free(walk);
    return paths;
}

// The recursive walk is depth-first: each directory comes before all of its contents, and those
// come before the next sibling. The non-recursive walk gives only direct children. A filter that
// rejects directories drops them from the list, yet their files still appear.
TEST_F(ToolboxFiles, TheWalkerVisitsDirectoriesBeforeTheirContents) {
    put(area("ext") / "w" / "a" / "a1.txt", "");
    put(area("ext") / "w" / "a" / "deep" / "d.txt", "");
    put(area("ext") / "w" / "b.txt", "");
    put(area("ext") / "w" / "c" / "c1.txt", "");
    EXPECT_EQ(walk(storage, "/ext/w", true),
              (std::vector<std::string>{"/ext/w/a/", "/ext/w/a/a1.txt", "/ext/w/a/deep/",
                                        "/ext/w/a/deep/d.txt", "/ext/w/b.txt", "/ext/w/c/",
                                        "/ext/w/c/c1.txt"}));
    EXPECT_EQ(walk(storage, "/ext/w", false),
              (std::vector<std::string>{"/ext/w/a/", "/ext/w/b.txt", "/ext/w/c/"}));
    auto files_only = [](const char*, FileInfo* info, void*) { return !file_info_is_dir(info); };
    EXPECT_EQ(walk(storage, "/ext/w", true, files_only),
              (std::vector<std::string>{"/ext/w/a/a1.txt", "/ext/w/a/deep/d.txt", "/ext/w/b.txt",
                                        "/ext/w/c/c1.txt"}));
}

// After the failed open, a read with null outputs returns DirWalkError. The recorded error is
// FSE_INVALID_PARAMETER rather than FSE_NOT_EXIST. Close and free are still called.
TEST_F(ToolboxFiles, AWalkOfAMissingFolderFailsWithItsError) {
    DirWalk* walk = dir_walk_alloc(storage);
    EXPECT_FALSE(dir_walk_open(walk, "/ext/none"));
    EXPECT_EQ(dir_walk_read(walk, nullptr, nullptr), DirWalkError);
    EXPECT_EQ(dir_walk_get_error(walk), FSE_INVALID_PARAMETER);
    dir_walk_close(walk);
    dir_walk_free(walk);
}

// Opening an absent file reports Missing but already creates it, and free writes the empty object
// out as "{\n}".
TEST_F(ToolboxFiles, AMissingConfigurationIsCreatedAndWrittenAsAnEmptyObject) {
    JsonConfig* cfg = json_config_alloc();
    EXPECT_EQ(json_config_open(cfg, "/ext/new.json"), JsonConfigStatusMissing);
    EXPECT_TRUE(std::filesystem::exists(area("ext") / "new.json"));
    EXPECT_EQ(json_config_free(cfg), JsonConfigStatusOk);
    EXPECT_EQ(get(area("ext") / "new.json"), "{\n}");
}

// Reads only change their output on success or when a default is given. A string read of a numeric
// key with a null default reports Missing and leaves "desk". An absent key with no default leaves
// 99.
TEST_F(ToolboxFiles, ConfigurationKeysReadWithDefaultsAndWriteBack) {
    put(area("ext") / "c.json",
        R"({"brightness": 40, "name": "desk", "level": 0.5, "kind": "text", "extra": [1, 2]})");
    JsonConfig* cfg = json_config_alloc();
    ASSERT_EQ(json_config_open(cfg, "/ext/c.json"), JsonConfigStatusOk);
    int32_t number = 0;
    const int32_t fallback = 7;
    EXPECT_EQ(json_config_read_int(cfg, "brightness", &number, &fallback), JsonConfigStatusOk);
    EXPECT_EQ(number, 40);
    float level = 0;
    EXPECT_EQ(json_config_read_number(cfg, "level", &level, nullptr), JsonConfigStatusOk);
    EXPECT_FLOAT_EQ(level, 0.5f);
    ToviString* text = tovi_string_alloc();
    EXPECT_EQ(json_config_read_str(cfg, "name", text, "x"), JsonConfigStatusOk);
    EXPECT_STREQ(tovi_string_get_cstr(text), "desk");
    EXPECT_EQ(json_config_read_str(cfg, "brightness", text, nullptr), JsonConfigStatusMissing);
    EXPECT_STREQ(tovi_string_get_cstr(text), "desk");
    // A key of the wrong type is rewritten with the default.
    EXPECT_EQ(json_config_read_int(cfg, "kind", &number, &fallback), JsonConfigStatusMissing);
    EXPECT_EQ(number, 7);
    number = 99;
    EXPECT_EQ(json_config_read_int(cfg, "absent", &number, nullptr), JsonConfigStatusMissing);
    EXPECT_EQ(number, 99);
    EXPECT_EQ(json_config_write_str(cfg, "name", "shelf"), JsonConfigStatusOk);
    EXPECT_EQ(json_config_free(cfg), JsonConfigStatusOk);
    tovi_string_free(text);

    // Free saved the rewritten "kind", so a fresh one-shot read finds 7 without a default.
    int32_t kind = 0;
    EXPECT_EQ(json_config_read_single_int("/ext/c.json", "kind", &kind, nullptr),
              JsonConfigStatusOk);
    EXPECT_EQ(kind, 7);
    std::string written = get(area("ext") / "c.json");
    // The saved text puts a tab after each colon, and members never touched, such as "extra",
    // survive the rewrite.
    EXPECT_NE(written.find("\"name\":\t\"shelf\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"extra\""), std::string::npos) << written;
}

// cJSON lives on the host's heap, which the firmware heap's check after each
// test does not see: this counts what it holds while it lives.
class CjsonAllocations {
public:
    // Resets the count and routes cJSON's allocations through the counters until destruction, when
    // null hooks restore cJSON's default allocator. The hooks are global and live_ is static, so
    // overlapping instances would share one count.
    CjsonAllocations() {
        live_ = 0;
        cJSON_Hooks hooks = {count_malloc, count_free};
        cJSON_InitHooks(&hooks);
    }
    ~CjsonAllocations() { cJSON_InitHooks(nullptr); }
    CjsonAllocations(const CjsonAllocations&) = delete;
    CjsonAllocations& operator=(const CjsonAllocations&) = delete;

    int live() const { return live_; }

private:
    // Every block cJSON takes is counted. Freeing null is not counted, matching std::free's no-op
    // on null.
    static void* count_malloc(size_t size) {
        live_++;
        return std::malloc(size);
    }
    static void count_free(void* pointer) {
        if(pointer) live_--;
        std::free(pointer);
    }

    // Blocks allocated and not yet freed; atomic and shared by every instance.
    static inline std::atomic<int> live_{0};
};

// A write over a member named in another letter case was lost and leaked its value.
TEST_F(ToolboxFiles, AWriteReplacesTheMemberWhoseNameDiffersOnlyInCase) {
    // As the expected text shows, an exact name match wins ("level" gets 3, "Level" keeps 1).
    // Otherwise a case-insensitive match is replaced at the same position and takes the written
    // name ("Brightness" becomes "brightness", "name" becomes "NAME"). A live count of 0 after
    // free shows no value was left allocated.
    put(area("ext") / "case.json", R"({"Brightness": 40, "Level": 1, "level": 2, "name": "desk"})");
    CjsonAllocations allocations;
    JsonConfig* cfg = json_config_alloc();
    ASSERT_EQ(json_config_open(cfg, "/ext/case.json"), JsonConfigStatusOk);
    EXPECT_EQ(json_config_write_int(cfg, "brightness", 60), JsonConfigStatusOk);
    EXPECT_EQ(json_config_write_int(cfg, "level", 3), JsonConfigStatusOk);
    EXPECT_EQ(json_config_write_str(cfg, "NAME", "shelf"), JsonConfigStatusOk);
    int32_t value = 0;
    EXPECT_EQ(json_config_read_int(cfg, "brightness", &value, nullptr), JsonConfigStatusOk);
    EXPECT_EQ(value, 60);
    EXPECT_EQ(json_config_free(cfg), JsonConfigStatusOk);
    EXPECT_EQ(allocations.live(), 0);
    EXPECT_EQ(
        get(area("ext") / "case.json"),
        "{\n\t\"brightness\":\t60,\n\t\"Level\":\t1,\n\t\"level\":\t3,\n\t\"NAME\":\t\"shelf\"\n}");
}

TEST_F(ToolboxFiles, MalformedConfigurationsFallBackToDefaults) {
    // The bodies fail in different ways: cut off, an array, a bare string, binary bytes, and a
    // well-formed object padded past 70000 bytes. Each must give Missing, store the default, and
    // leave the file holding only the default.
    const std::string oversized =
        "{\"brightness\": 1, \"pad\": \"" + std::string(70000, 'p') + "\"}";
    const std::string bodies[] = {"{\"brightness\": ", "[1, 2]", "\"text\"", "\x01\x02", oversized};
    for(const std::string& body : bodies) {
        put(area("ext") / "bad.json", body);
        int32_t value = 0;
        const int32_t fallback = 50;
        EXPECT_EQ(json_config_read_single_int("/ext/bad.json", "brightness", &value, &fallback),
                  JsonConfigStatusMissing)
            << body.substr(0, 20);
        EXPECT_EQ(value, 50) << body.substr(0, 20);
        EXPECT_EQ(get(area("ext") / "bad.json"), "{\n\t\"brightness\":\t50\n}")
            << body.substr(0, 20);
    }
}

// An unusable folder gives Error for both read and write, yet the read still stores its default 3.
// The later one-shot number and string writes go to the same file, and "f" must survive the string
// write.
TEST_F(ToolboxFiles, OneShotConfigurationCallsOnAnUnusablePath) {
    int32_t value = 0;
    const int32_t fallback = 3;
    EXPECT_EQ(json_config_read_single_int("/nowhere/x.json", "k", &value, &fallback),
              JsonConfigStatusError);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(json_config_write_single_int("/nowhere/x.json", "k", 1), JsonConfigStatusError);
    EXPECT_EQ(json_config_write_single_number("/ext/n.json", "f", 1.5f), JsonConfigStatusOk);
    float number = 0;
    EXPECT_EQ(json_config_read_single_number("/ext/n.json", "f", &number, nullptr),
              JsonConfigStatusOk);
    EXPECT_FLOAT_EQ(number, 1.5f);
    EXPECT_EQ(json_config_write_single_str("/ext/n.json", "s", "v"), JsonConfigStatusOk);
    EXPECT_NE(get(area("ext") / "n.json").find("\"f\":\t1.5"), std::string::npos);
}

TEST_F(ToolboxFiles, ASecondOpenOfAConfigurationStopsTheSystem) {
    EXPECT_CRASH(
        {
            JsonConfig* cfg = json_config_alloc();
            json_config_open(cfg, "/ext/twice.json");
            json_config_open(cfg, "/ext/twice.json");
        },
        "tovi_check failed");
}

// Runs md5sum through a shell and keeps its first 32 characters, the hex digest. The result is
// empty if the pipe fails or yields fewer characters.
std::string md5sum_of(const std::filesystem::path& path) {
    std::string command = "md5sum '" + path.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char digest[33] = {};
    if(!pipe || fread(digest, 1, 32, pipe) != 32) digest[0] = '\0';
    if(pipe) pclose(pipe);
    return digest;
}

TEST_F(ToolboxFiles, Md5OfAFileMatchesMd5sum) {
    // Sizes cover an empty file, one either side of 512, and a large one. The bytes come from
    // index*13 truncated to a byte, so the content is not uniform.
    for(size_t size : {size_t{0}, size_t{511}, size_t{512}, size_t{100000}}) {
        std::string content(size, '\0');
        for(size_t index = 0; index < size; index++)
            content[index] = static_cast<char>(index * 13);
        put(area("ext") / "m.bin", content);
        FileHandle file(storage);
        ToviString* digest = tovi_string_alloc();
        FS_Error error = FSE_INTERNAL;
        EXPECT_TRUE(md5_string_calc_file(file, "/ext/m.bin", digest, &error));
        EXPECT_EQ(error, FSE_OK);
        EXPECT_EQ(tovi_string_get_cstr(digest), md5sum_of(area("ext") / "m.bin")) << size;
        // The helper must close the file it opened before returning.
        EXPECT_FALSE(storage_file_is_open(file));
        tovi_string_free(digest);
    }
    FileHandle file(storage);
    uint8_t digest[16];
    FS_Error error = FSE_OK;
    // A missing file returns false and overwrites the preset FSE_OK with FSE_NOT_EXIST.
    EXPECT_FALSE(md5_calc_file(file, "/ext/none", digest, &error));
    EXPECT_EQ(error, FSE_NOT_EXIST);
}

}  // namespace
