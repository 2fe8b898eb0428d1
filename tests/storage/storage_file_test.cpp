// Files and directories through the storage API: the open list, reads and
// writes in chunks, seeks, directory reads, the read-only backup area.

#include <atomic>
#include <string>
#include <vector>

#include "storage_fixture.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi/core/thread.h"

namespace {

using test::FileHandle;

using StorageFiles = test::StorageTest;

// Fills `size` bytes with index * 31 + 7 cut to a char. Since 31 is odd, the bytes repeat every
// 256 positions and include zero bytes, so comparisons must go by length, not by terminator.
std::string pattern(size_t size) {
    std::string text(size, '\0');
    for(size_t index = 0; index < size; index++)
        text[index] = static_cast<char>(index * 31 + 7);
    return text;
}

// Shared between the test thread and the second opener; the test keeps it alive until that thread
// is joined.
struct Opener {
    Storage* storage;
    const char* path;
    // Written by the opener thread and read by the test thread, hence atomic; it stays false while
    // the open is still waiting.
    std::atomic<bool> opened{false};
};

// Thread body: tries a read open that creates the path if absent, records the result and frees the
// handle, which also closes it. A return of 0 means the open succeeded, which finish() expects.
int32_t open_and_close(void* context) {
    auto* opener = static_cast<Opener*>(context);
    File* file = storage_file_alloc(opener->storage);
    bool opened = storage_file_open(file, opener->path, FSAM_READ, FSOM_OPEN_ALWAYS);
    opener->opened = opened;
    storage_file_free(file);
    return opened ? 0 : 1;
}

// Starts a thread that opens `path` and returns once it has tried for a while.
ToviThread* start_second_opener(Opener& opener) {
    ToviThread* thread = tovi_thread_alloc_ex("SecondOpener", 8192, open_and_close, &opener);
    tovi_thread_start(thread);
    // The 100 ms pause gives the thread time to reach the open, so a still-false `opened`
    // afterwards means the open is waiting rather than not yet tried.
    tovi_delay_ms(100);
    return thread;
}

void finish(ToviThread* thread) {
    tovi_thread_join(thread);
    // Return code 0 from open_and_close means the delayed open did succeed in the end.
    EXPECT_EQ(tovi_thread_get_return_code(thread), 0);
    tovi_thread_free(thread);
}

TEST_F(StorageFiles, ASecondOpenOfAHeldPathWaitsUntilTheHandleCloses) {
    FileHandle first(storage);
    // Holds the path open for writing; both the second open and the remove below meet this handle.
    ASSERT_TRUE(storage_file_open(first, "/ext/held", FSAM_WRITE, FSOM_CREATE_ALWAYS));
    Opener opener{storage, "/ext/held"};
    ToviThread* thread = start_second_opener(opener);
    EXPECT_FALSE(opener.opened);
    // Removal does not wait like an open does: it fails at once with FSE_ALREADY_OPEN.
    EXPECT_EQ(storage_common_remove(storage, "/ext/held"), FSE_ALREADY_OPEN);
    // Closing releases the path, which lets the waiting open in the other thread go on, so the
    // join below returns.
    storage_file_close(first);
    finish(thread);
    EXPECT_TRUE(opener.opened);
}

TEST_F(StorageFiles, AFailedOpenHoldsItsPathUntilTheHandleIsFreed) {
    auto* failed = storage_file_alloc(storage);
    // The open fails because the file is missing, yet the handle keeps the path reserved until
    // storage_file_free below.
    EXPECT_FALSE(storage_file_open(failed, "/ext/missing", FSAM_READ, FSOM_OPEN_EXISTING));
    EXPECT_EQ(storage_file_get_error(failed), FSE_NOT_EXIST);
    // A read on the failed handle returns 0 bytes, even with a null buffer and zero size.
    EXPECT_EQ(storage_file_read(failed, nullptr, 0), 0u);
    Opener opener{storage, "/ext/missing"};
    ToviThread* thread = start_second_opener(opener);
    EXPECT_FALSE(opener.opened);
    // Only freeing the handle releases the path, not the failed open; the waiting opener can then
    // create the file.
    storage_file_free(failed);
    finish(thread);
}

TEST_F(StorageFiles, HandleOperationsOnAnUnknownHandleAreInvalidParameters) {
    // The handle is allocated but never opened, so each call below meets a handle the service does
    // not know.
    FileHandle file(storage);
    char byte;
    EXPECT_EQ(storage_file_read(file, &byte, 1), 0u);
    EXPECT_EQ(storage_file_get_error(file), FSE_INVALID_PARAMETER);
    EXPECT_FALSE(storage_file_seek(file, 0, true));
    EXPECT_EQ(storage_file_get_error(file), FSE_INVALID_PARAMETER);
    // Closing a never-opened handle reports failure instead of stopping the system.
    EXPECT_FALSE(storage_file_close(file));
    EXPECT_FALSE(storage_file_is_open(file));
}

TEST_F(StorageFiles, LargeReadsAndWritesCrossTheMessageLimitAndStopAtTheEnd) {
    // 3 * 65535 + 3395 - 100 = 199900 bytes. That is more than three times 65535 and 100 bytes
    // short of the 200000-byte buffer, so the read below must stop at the end of the file rather
    // than fill the buffer.
    std::string content = pattern(3 * 65535 + 3395 - 100);
    ASSERT_TRUE(test::write_file(storage, "/ext/big.bin", content));
    EXPECT_EQ(get(area("ext") / "big.bin"), content);
    FileHandle file(storage);
    ASSERT_TRUE(storage_file_open(file, "/ext/big.bin", FSAM_READ, FSOM_OPEN_EXISTING));
    std::vector<char> buffer(200000);
    // A single read call asks for the whole buffer and gets exactly the file's size back.
    EXPECT_EQ(storage_file_read(file, buffer.data(), buffer.size()), content.size());
    EXPECT_EQ(std::string(buffer.data(), content.size()), content);
    EXPECT_TRUE(storage_file_eof(file));
    // Once the end is reached, a further read gives 0 bytes.
    EXPECT_EQ(storage_file_read(file, buffer.data(), buffer.size()), 0u);
}

TEST_F(StorageFiles, SeeksTellsTruncationAndAppend) {
    FileHandle file(storage);
    ASSERT_TRUE(storage_file_open(file, "/ext/f", FSAM_READ_WRITE, FSOM_CREATE_NEW));
    ASSERT_EQ(storage_file_write(file, "0123456789abcdefghij", 20), 20u);
    // true seeks from the start and false from the current position: 4 and then 10 more gives 14.
    ASSERT_TRUE(storage_file_seek(file, 4, true));
    ASSERT_TRUE(storage_file_seek(file, 10, false));
    EXPECT_EQ(storage_file_tell(file), 14u);
    // Three zeroed bytes keep the two characters read terminated for std::string.
    char text[3] = {};
    EXPECT_EQ(storage_file_read(file, text, 2), 2u);
    // Position 14 of "0123456789abcdefghij" is 'e' and position 15 is 'f'.
    EXPECT_EQ(std::string(text), "ef");
    ASSERT_TRUE(storage_file_seek(file, 5, true));
    // Truncation cuts the file at the current position, 5, leaving "01234" with the position at
    // the end.
    EXPECT_TRUE(storage_file_truncate(file));
    EXPECT_EQ(storage_file_size(file), 5u);
    EXPECT_TRUE(storage_file_eof(file));
    storage_file_close(file);

    // Append mode starts writing after the five remaining bytes, giving "01234Z".
    ASSERT_TRUE(storage_file_open(file, "/ext/f", FSAM_WRITE, FSOM_OPEN_APPEND));
    EXPECT_EQ(storage_file_write(file, "Z", 1), 1u);
    storage_file_close(file);
    EXPECT_EQ(get(area("ext") / "f"), "01234Z");
    // Create-new refuses an existing file with FSE_EXIST.
    EXPECT_FALSE(storage_file_open(file, "/ext/f", FSAM_WRITE, FSOM_CREATE_NEW));
    EXPECT_EQ(storage_file_get_error(file), FSE_EXIST);
}

TEST_F(StorageFiles, DirectoryReadsCutNamesAndEndWithNotExist) {
    put(area("ext") / "d" / "a-long-name.txt", "12345");
    std::filesystem::create_directories(area("ext") / "d" / "sub");
    FileHandle dir(storage);
    ASSERT_TRUE(storage_dir_open(dir, "/ext/d"));
    EXPECT_TRUE(storage_file_is_dir(dir));
    FileInfo info;
    // A five-byte buffer holds four characters and the terminator, so "a-long-name.txt" comes back
    // cut to "a-lo", while info still has the full size.
    char name[5];
    ASSERT_TRUE(storage_dir_read(dir, &info, name, sizeof(name)));
    EXPECT_EQ(std::string(name), "a-lo");
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(file_info_is_dir(&info));
    ASSERT_TRUE(storage_dir_read(dir, &info, name, sizeof(name)));
    // The entries come in the order the test expects: the file first, then the folder.
    EXPECT_EQ(std::string(name), "sub");
    EXPECT_TRUE(file_info_is_dir(&info));
    // A read past the last entry fails, and the handle's error becomes FSE_NOT_EXIST.
    EXPECT_FALSE(storage_dir_read(dir, &info, name, sizeof(name)));
    EXPECT_EQ(storage_file_get_error(dir), FSE_NOT_EXIST);
    EXPECT_TRUE(storage_dir_rewind(dir));
    // After rewinding, a read with no info and no name buffer still succeeds.
    EXPECT_TRUE(storage_dir_read(dir, nullptr, nullptr, 0));
    // Folder lookup ignores letter case. storage_file_exists is false for a folder and true for a
    // file.
    EXPECT_TRUE(storage_dir_exists(storage, "/ext/d/SUB"));
    EXPECT_FALSE(storage_file_exists(storage, "/ext/d/sub"));
    EXPECT_TRUE(storage_file_exists(storage, "/ext/d/a-long-name.txt"));
}

TEST_F(StorageFiles, TheBackupAreaReadsButRefusesChangesUntilMadeWritable) {
    // Written on the host side, because the area is read-only through the API, as each SetUp
    // leaves it.
    put(area("bkp") / "keep.txt", "backup");
    EXPECT_EQ(test::read_file(storage, "/bkp/keep.txt"), "backup");
    FileHandle file(storage);
    EXPECT_FALSE(storage_file_open(file, "/bkp/new.txt", FSAM_WRITE, FSOM_CREATE_ALWAYS));
    EXPECT_EQ(storage_file_get_error(file), FSE_DENIED);
    // Closed after the refused open so the same handle can open again below.
    storage_file_close(file);
    ASSERT_TRUE(storage_file_open(file, "/bkp/keep.txt", FSAM_READ, FSOM_OPEN_EXISTING));
    // A read-only open of the backup file succeeds, but writing gives 0 bytes and FSE_DENIED, and
    // truncation is refused.
    EXPECT_EQ(storage_file_write(file, "x", 1), 0u);
    EXPECT_EQ(storage_file_get_error(file), FSE_DENIED);
    EXPECT_FALSE(storage_file_truncate(file));
    storage_file_close(file);
    EXPECT_EQ(storage_common_remove(storage, "/bkp/keep.txt"), FSE_DENIED);
    EXPECT_EQ(storage_common_mkdir(storage, "/bkp/d"), FSE_DENIED);
    bool read_only = false;
    // The area itself reports read-only through fs_info.
    EXPECT_EQ(storage_common_fs_info(storage, "/bkp", nullptr, nullptr, &read_only), FSE_OK);
    EXPECT_TRUE(read_only);

    // Once the area is made writable, writes go through to the host folder; the next SetUp makes
    // it read-only again.
    storage_backup_set_readonly(storage, false);
    EXPECT_TRUE(test::write_file(storage, "/bkp/new.txt", "now"));
    EXPECT_EQ(get(area("bkp") / "new.txt"), "now");
}

// A read open with create-always emptied a file of the read-only backup area.
TEST_F(StorageFiles, TheBackupAreaRefusesEveryOpenThatCreatesOrEmptiesAFile) {
    put(area("bkp") / "keep.txt", "backup");
    // Every open mode except FSOM_OPEN_EXISTING; each of these may create or empty a file.
    const FS_OpenMode changing[] = {FSOM_OPEN_ALWAYS, FSOM_OPEN_APPEND, FSOM_CREATE_NEW,
                                    FSOM_CREATE_ALWAYS};
    // 3 access modes × 4 open modes × 2 paths gives 24 opens, all refused with FSE_DENIED, read
    // access included.
    for(FS_AccessMode access : {FSAM_READ, FSAM_WRITE, FSAM_READ_WRITE}) {
        for(FS_OpenMode mode : changing) {
            for(const char* path : {"/bkp/keep.txt", "/bkp/new.txt"}) {
                FileHandle file(storage);
                // The failure messages name the combination that failed.
                EXPECT_FALSE(storage_file_open(file, path, access, mode))
                    << path << " access " << access << " mode " << mode;
                EXPECT_EQ(storage_file_get_error(file), FSE_DENIED)
                    << path << " access " << access << " mode " << mode;
            }
        }
    }
    // After all the refusals, the existing file is unchanged and no new file exists.
    EXPECT_EQ(get(area("bkp") / "keep.txt"), "backup");
    EXPECT_FALSE(std::filesystem::exists(area("bkp") / "new.txt"));
    EXPECT_EQ(test::read_file(storage, "/bkp/keep.txt"), "backup");
}

TEST_F(StorageFiles, TheTimestampIsTheAreas) {
    uint32_t stamp = 1;
    ASSERT_TRUE(test::write_file(storage, "/ext/t", "x"));
    // Any path inside the area gets FSE_OK, even one that does not exist, because the stamp
    // belongs to the area, not to the file.
    EXPECT_EQ(storage_common_timestamp(storage, "/ext/anything", &stamp), FSE_OK);
    // A path outside every area is an invalid name.
    EXPECT_EQ(storage_common_timestamp(storage, "/nowhere", &stamp), FSE_INVALID_NAME);
}

TEST_F(StorageFiles, ClosingPublishesTheKindOfHandle) {
    std::vector<StorageEventType> events;
    // The captureless lambda converts to a plain callback, and the event vector travels as its
    // context.
    auto* subscription = tovi_pubsub_subscribe(
        storage_get_pubsub(storage),
        [](const void* message, void* context) {
            static_cast<std::vector<StorageEventType>*>(context)->push_back(
                static_cast<const StorageEvent*>(message)->type);
        },
        &events);
    {
        // Both handles are freed at the end of this block in reverse order, dir before file, which
        // is why DirClose comes first below.
        FileHandle file(storage);
        ASSERT_TRUE(storage_file_open(file, "/ext/e", FSAM_WRITE, FSOM_CREATE_ALWAYS));
        FileHandle dir(storage);
        ASSERT_TRUE(storage_dir_open(dir, "/ext"));
    }
    // Unsubscribing before the check keeps later events from changing the vector.
    tovi_pubsub_unsubscribe(storage_get_pubsub(storage), subscription);
    EXPECT_EQ(events,
              (std::vector<StorageEventType>{StorageEventTypeDirClose, StorageEventTypeFileClose}));
}

// A directory call on a file handle read the file's object as a directory's.
TEST_F(StorageFiles, ACallForTheOtherKindOfHandleStopsTheSystem) {
    FileHandle file(storage);
    ASSERT_TRUE(storage_file_open(file, "/ext/f", FSAM_READ_WRITE, FSOM_CREATE_ALWAYS));
    FileHandle dir(storage);
    ASSERT_TRUE(storage_dir_open(dir, "/ext"));
    FileInfo info;
    char name[8];
    // Each misuse below must stop the system with a message naming which kind of call met which
    // kind of handle.
    EXPECT_CRASH(storage_dir_read(file, &info, name, sizeof(name)),
                 "Directory call on a file handle");
    EXPECT_CRASH(storage_dir_close(file), "Directory call on a file handle");
    char byte;
    EXPECT_CRASH(storage_file_read(dir, &byte, 1), "File call on a directory handle");
    EXPECT_CRASH(storage_file_size(dir), "File call on a directory handle");
    // Opening through a directory handle counts as a file call too.
    EXPECT_CRASH(storage_file_open(dir, "/ext/f", FSAM_READ, FSOM_OPEN_EXISTING),
                 "File call on a directory handle");
}

TEST(StorageMisuse, NullObjectsStopTheSystem) {
    // A null storage or a null file fails the core check instead of being passed on.
    EXPECT_CRASH(storage_file_alloc(nullptr), "tovi_check failed");
    EXPECT_CRASH(storage_file_read(nullptr, nullptr, 1), "tovi_check failed");
}

TEST(StorageTexts, ErrorsHaveTheirTexts) {
    EXPECT_STREQ(storage_error_get_desc(FSE_OK), "OK");
    EXPECT_STREQ(storage_error_get_desc(FSE_NOT_EXIST), "file/dir not exist");
    EXPECT_STREQ(storage_error_get_desc(FSE_ALREADY_OPEN), "file is already open");
    // Values outside the known errors map to "unknown error"; file system types outside the known
    // ones likewise map to "UNKNOWN".
    EXPECT_STREQ(storage_error_get_desc(static_cast<FS_Error>(10)), "unknown error");
    EXPECT_STREQ(sd_api_get_fs_type_text(FST_EXFAT), "EXFAT");
    EXPECT_STREQ(sd_api_get_fs_type_text(static_cast<SDFsType>(9)), "UNKNOWN");
}

}  // namespace
