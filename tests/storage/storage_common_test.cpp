// Operations on paths: copy, rename, recursive removal, free names, space,
// format, and the descriptor layer of the C library.

#include <sys/stat.h>

#include <string>

#include "host_sdmmc.h"
#include "storage_fixture.h"
#include "storage_posix.h"
#include "tovi_hal_sdmmc.h"

namespace {

using test::FileHandle;

using StorageCommon = test::StorageTest;

// The simply_ forms count an existing folder or a missing file as success, while the common_ forms
// report FSE_EXIST or FSE_NOT_EXIST. mkdir does not create missing parents.
TEST_F(StorageCommon, SimplyFormsTakeExistingAndMissingAsSuccess) {
    EXPECT_TRUE(storage_simply_mkdir(storage, "/ext/d"));
    EXPECT_TRUE(storage_simply_mkdir(storage, "/ext/d"));
    EXPECT_EQ(storage_common_mkdir(storage, "/ext/d"), FSE_EXIST);
    EXPECT_TRUE(storage_simply_remove(storage, "/ext/none"));
    EXPECT_EQ(storage_common_remove(storage, "/ext/none"), FSE_NOT_EXIST);
    EXPECT_EQ(storage_common_mkdir(storage, "/ext/no/parent"), FSE_NOT_EXIST);
}

// Copies a whole tree, including an empty folder, from the backup area into /ext. An existing file
// at the target gives FSE_EXIST and is left as it was. Copying into /bkp is denied, since that
// area is read-only by default.
TEST_F(StorageCommon, CopyCopiesFilesAndTreesAcrossAreasButNeverOverAFile) {
    put(area("bkp") / "tree" / "a.txt", "A");
    put(area("bkp") / "tree" / "sub" / "b.txt", "B");
    std::filesystem::create_directories(area("bkp") / "tree" / "empty");
    EXPECT_EQ(storage_common_copy(storage, "/bkp/tree", "/ext/copy"), FSE_OK);
    EXPECT_EQ(get(area("ext") / "copy" / "a.txt"), "A");
    EXPECT_EQ(get(area("ext") / "copy" / "sub" / "b.txt"), "B");
    EXPECT_TRUE(std::filesystem::is_directory(area("ext") / "copy" / "empty"));

    put(area("ext") / "other.txt", "other");
    EXPECT_EQ(storage_common_copy(storage, "/ext/copy/a.txt", "/ext/other.txt"), FSE_EXIST);
    EXPECT_EQ(get(area("ext") / "other.txt"), "other");
    EXPECT_EQ(storage_common_copy(storage, "/ext/nothing", "/ext/x"), FSE_NOT_EXIST);
    EXPECT_EQ(storage_common_copy(storage, "/ext/copy/a.txt", "/bkp/a.txt"), FSE_DENIED);
}

// The refusal comes before anything is written, so no "inner" folder is left behind.
TEST_F(StorageCommon, CopyingATreeIntoItselfIsRefused) {
    put(area("ext") / "loop" / "a.txt", "A");
    EXPECT_EQ(storage_common_copy(storage, "/ext/loop", "/ext/loop/inner"), FSE_INVALID_NAME);
    EXPECT_FALSE(std::filesystem::exists(area("ext") / "loop" / "inner"));
}

// Renaming "/ext/a.txt" to "/ext//a.txt" removed it; a copy onto itself waited for ever.
TEST_F(StorageCommon, RenameAndCopyKnowTheSamePathInEverySpelling) {
    // Every spelling names the same file: doubled slashes, ".", a trailing slash, a different
    // case, and a trailing dot or space. Renaming onto itself must succeed and change nothing, and
    // copying onto itself must give FSE_EXIST.
    put(area("ext") / "a.txt", "keep");
    const char* const spellings[] = {
        "/ext//a.txt", "/ext/./a.txt", "/ext/a.txt/",      "/ext/A.TXT",
        "/ext/a.txt.", "/ext/a.txt ",  "/ext//.//A.Txt. ", "/ext/a.txt",
    };
    for(const char* spelling : spellings) {
        EXPECT_EQ(storage_common_rename(storage, "/ext/a.txt", spelling), FSE_OK) << spelling;
        EXPECT_EQ(storage_common_copy(storage, "/ext/a.txt", spelling), FSE_EXIST) << spelling;
        EXPECT_EQ(get(area("ext") / "a.txt"), "keep") << spelling;
    }
    // Exactly one entry is left, so no spelling made a second file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(area("ext")), {}), 1);
}

// A tree copied into "/ext//loop/inner" was not seen to be inside itself.
TEST_F(StorageCommon, ATreeIsNeverCopiedIntoItselfWhateverTheSpelling) {
    // Each target lies in the tree under some spelling, even "/ext/loop" itself and a depth of two
    // below it; the tree must keep its single file after the loop.
    put(area("ext") / "loop" / "a.txt", "A");
    const char* const inside[] = {
        "/ext/loop",       "/ext/loop/",        "/ext//loop/inner", "/ext/./loop/inner",
        "/ext/LOOP/inner", "/ext/loop./inner/", "/ext/loop/x/y",
    };
    for(const char* target : inside) {
        EXPECT_EQ(storage_common_copy(storage, "/ext/loop", target), FSE_INVALID_NAME) << target;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(area("ext") / "loop"), {}), 1);
    // A name that only begins like the tree's is beside it.
    EXPECT_EQ(storage_common_copy(storage, "/ext/loop", "/ext/loop2"), FSE_OK);
    EXPECT_EQ(get(area("ext") / "loop2" / "a.txt"), "A");
}

// Renaming over an existing file replaces it. A change of case alone succeeds, and the file can
// still be read as b.txt. A missing source gives FSE_INVALID_NAME rather than FSE_NOT_EXIST. A
// folder can be renamed neither onto a file nor onto its own name in another case.
TEST_F(StorageCommon, RenameReplacesFilesAndKeepsItselfAlone) {
    put(area("ext") / "a.txt", "new");
    put(area("ext") / "b.txt", "old");
    EXPECT_EQ(storage_common_rename(storage, "/ext/a.txt", "/ext/b.txt"), FSE_OK);
    EXPECT_FALSE(std::filesystem::exists(area("ext") / "a.txt"));
    EXPECT_EQ(get(area("ext") / "b.txt"), "new");

    EXPECT_EQ(storage_common_rename(storage, "/ext/b.txt", "/ext/B.TXT"), FSE_OK);
    EXPECT_EQ(get(area("ext") / "b.txt"), "new");
    EXPECT_EQ(storage_common_rename(storage, "/ext/none", "/ext/x"), FSE_INVALID_NAME);

    put(area("ext") / "dir" / "in" / "c.txt", "C");
    EXPECT_EQ(storage_common_rename(storage, "/ext/dir", "/ext/b.txt"), FSE_INVALID_NAME);
    EXPECT_EQ(storage_common_rename(storage, "/ext/dir", "/ext/DIR/"), FSE_INVALID_NAME);
    EXPECT_EQ(storage_common_rename(storage, "/ext/dir", "/ext/moved"), FSE_OK);
    EXPECT_EQ(get(area("ext") / "moved" / "in" / "c.txt"), "C");
    EXPECT_FALSE(std::filesystem::exists(area("ext") / "dir"));
}

// A tree that is already gone counts as removed, so the second call also succeeds.
TEST_F(StorageCommon, RecursiveRemovalTakesTheWholeTreeOrReportsFailure) {
    put(area("ext") / "t" / "a" / "b" / "c.txt", "c");
    put(area("ext") / "t" / "a" / "d.txt", "d");
    put(area("ext") / "t" / "e.txt", "e");
    put(area("ext") / "keep.txt", "keep");
    EXPECT_TRUE(storage_simply_remove_recursive(storage, "/ext/t"));
    EXPECT_FALSE(std::filesystem::exists(area("ext") / "t"));
    EXPECT_TRUE(std::filesystem::exists(area("ext") / "keep.txt"));
    EXPECT_TRUE(storage_simply_remove_recursive(storage, "/ext/t"));

    // An open file cannot be removed: the walk stops instead of spinning.
    put(area("ext") / "busy" / "open.txt", "o");
    // The handle keeps open.txt open until the test ends, so that file cannot be removed.
    FileHandle file(storage);
    ASSERT_TRUE(storage_file_open(file, "/ext/busy/open.txt", FSAM_READ, FSOM_OPEN_EXISTING));
    EXPECT_FALSE(storage_simply_remove_recursive(storage, "/ext/busy"));
    EXPECT_TRUE(std::filesystem::exists(area("ext") / "busy" / "open.txt"));
}

// The base name is returned while base plus extension is free; otherwise the smallest free number
// is used. With a.txt and a1.txt present, the result is a2. With a length limit of 1, the result
// is the bare base "a".
TEST_F(StorageCommon, NextFreeFileNameCountsUpFromOne) {
    ToviString* name = tovi_string_alloc();
    storage_get_next_filename(storage, "/ext", "a", ".txt", name, 255);
    EXPECT_STREQ(tovi_string_get_cstr(name), "a");
    put(area("ext") / "a.txt", "");
    put(area("ext") / "a1.txt", "");
    storage_get_next_filename(storage, "/ext", "a", ".txt", name, 255);
    EXPECT_STREQ(tovi_string_get_cstr(name), "a2");
    storage_get_next_filename(storage, "/ext", "a", ".txt", name, 1);
    EXPECT_STREQ(tovi_string_get_cstr(name), "a");
    tovi_string_free(name);
}

// The reported total must be above 7/8 of the card and at most the card minus 256 MiB (256 << 20 =
// 268435456 bytes). That matches the 256 * 1024 KiB the backup area reports. Writing 1 MiB must
// lower the free space by exactly 1048576 bytes, and a null total pointer is accepted.
TEST_F(StorageCommon, SpaceAndCardFactsComeFromTheCardDescription) {
    uint64_t total = 0, free_space = 0;
    bool read_only = true;
    ASSERT_EQ(storage_common_fs_info(storage, "/ext", &total, &free_space, &read_only), FSE_OK);
    EXPECT_FALSE(read_only);
    ToviHalSdInfo card;
    ASSERT_TRUE(tovi_hal_sdmmc_get_card_info(&card));
    // Block count times 512 bytes; the widening to 64 bits comes before the multiply.
    uint64_t card_bytes = uint64_t{card.logical_block_count} * 512;
    EXPECT_GT(total, card_bytes - card_bytes / 8);
    EXPECT_LT(total, card_bytes - (256ULL << 20) + 1);
    put(area("ext") / "mib", std::string(1 << 20, 'x'));
    uint64_t free_after = 0;
    ASSERT_EQ(storage_common_fs_info(storage, "/ext", nullptr, &free_after, &read_only), FSE_OK);
    EXPECT_EQ(free_space - free_after, 1u << 20);

    SDInfo info{};
    ASSERT_EQ(storage_sd_info(storage, "/bkp", &info), FSE_OK);
    EXPECT_EQ(info.fs_type, FST_EXFAT);
    EXPECT_EQ(info.sector_size, 512);
    EXPECT_EQ(info.kb_total, 256u * 1024);
    EXPECT_EQ(info.kb_total % 512, 0u);
    EXPECT_STREQ(info.oem_id, card.oem_id);
    EXPECT_STREQ(info.product_name, card.product_name);
    EXPECT_EQ(info.product_serial_number, card.product_serial_number);
    EXPECT_EQ(storage_sd_info(storage, "/nowhere", &info), FSE_INVALID_NAME);
}

// Formatting the backup area is denied. Formatting /ext empties it, gives it a label, and leaves
// it writable. Making a new filesystem takes only "/", and only while the backup area is writable.
TEST_F(StorageCommon, FormatEmptiesTheAreaAndLabelsIt) {
    put(area("ext") / "old" / "file.txt", "old");
    EXPECT_EQ(storage_sd_format(storage, "/bkp"), FSE_DENIED);
    ASSERT_EQ(storage_sd_format(storage, "/ext"), FSE_OK);
    EXPECT_FALSE(std::filesystem::exists(area("ext") / "old"));
    SDInfo info{};
    ASSERT_EQ(storage_sd_info(storage, "/ext", &info), FSE_OK);
    EXPECT_STREQ(info.label, "Quintor SD");
    EXPECT_TRUE(test::write_file(storage, "/ext/after.txt", "works"));
    // A healthy read-only backup area blocks repartitioning.
    EXPECT_EQ(storage_sd_make_filesystem(storage, "/"), FSE_DENIED);
    EXPECT_EQ(storage_sd_make_filesystem(storage, "/ext"), FSE_INVALID_NAME);
}

// Once the backup area is writable, one call rebuilds both areas: each comes back empty, and the
// backup area keeps its exFAT type and size.
TEST_F(StorageCommon, MakingTheFileSystemEmptiesBothAreasOnceTheBackupIsWritable) {
    put(area("ext") / "old.txt", "old");
    put(area("bkp") / "old.txt", "old");
    storage_backup_set_readonly(storage, false);
    ASSERT_EQ(storage_sd_make_filesystem(storage, "/"), FSE_OK);
    EXPECT_TRUE(std::filesystem::is_empty(area("ext")));
    EXPECT_TRUE(std::filesystem::is_empty(area("bkp")));
    SDInfo info{};
    ASSERT_EQ(storage_sd_info(storage, "/bkp", &info), FSE_OK);
    EXPECT_EQ(info.fs_type, FST_EXFAT);
    EXPECT_EQ(info.kb_total, 256u * 1024);
    EXPECT_TRUE(test::write_file(storage, "/ext/new.txt", "new"));
}

// While the card is absent, stat and open give FSE_NOT_READY. After it comes back,
// tovi_hal_sdmmc_init_card must run before writes work again.
TEST_F(StorageCommon, APulledCardMakesEveryAreaOperationNotReady) {
    ASSERT_TRUE(host_sdmmc_set_state(HostSdStateAbsent));
    EXPECT_EQ(storage_common_stat(storage, "/ext/x", nullptr), FSE_NOT_READY);
    FileHandle file(storage);
    EXPECT_FALSE(storage_file_open(file, "/ext/x", FSAM_WRITE, FSOM_CREATE_ALWAYS));
    EXPECT_EQ(storage_file_get_error(file), FSE_NOT_READY);
    storage_file_close(file);
    ASSERT_TRUE(host_sdmmc_set_state(HostSdStatePresent));
    ASSERT_TRUE(tovi_hal_sdmmc_init_card());
    EXPECT_TRUE(test::write_file(storage, "/ext/x", "back"));
}

// Descriptors start at 0 and a closed one is handed out again: after _close(fd), the file opens as
// 0. The seek rows use whence 0, 1 and 2 on a 100-byte file: 10; 10 + 5 = 15; 100 - 4 = 96. A
// position before the start and an unknown whence 9 both give 0.
TEST_F(StorageCommon, DescriptorsMapTheCLibraryCallsOntoTheStorageApi) {
    put(area("ext") / "hundred", std::string(100, 'h'));
    int fd = _open("/ext/hundred", 0);
    ASSERT_EQ(fd, 0);
    struct {
        off_t pos;
        int whence;
        off_t result;
    } const seeks[] = {{10, 0, 10}, {5, 1, 15}, {-4, 2, 96}, {-200, 2, 0}, {7, 9, 0}};
    for(const auto& seek : seeks) {
        EXPECT_EQ(_lseek(fd, seek.pos, seek.whence), seek.result) << seek.pos << " " << seek.whence;
    }
    struct stat status;
    ASSERT_EQ(_fstat(fd, &status), 0);
    EXPECT_EQ(status.st_size, 100);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    char bytes[4];
    EXPECT_EQ(_read(fd, bytes, 4), 4);
    EXPECT_EQ(_isatty(fd), 0);

    int second = _open("/ext/written", STORAGE_POSIX_O_WRONLY | STORAGE_POSIX_O_CREAT);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(_write(second, "abc", 3), 3);
    EXPECT_EQ(_close(fd), 0);
    EXPECT_EQ(_open("/ext/missing", 0), -1);
    EXPECT_EQ(_open("/ext/hundred", STORAGE_POSIX_O_RDWR), 0);
    EXPECT_EQ(_close(0), 0);
    EXPECT_EQ(_close(second), 0);
    EXPECT_EQ(get(area("ext") / "written"), "abc");
}

// Appending with create, as "a" and "a+" open, emptied the file first.
TEST_F(StorageCommon, DescriptorsOpenedForAppendKeepTheContent) {
    // Each case starts from a fresh file. With O_APPEND and O_CREAT the old "old;" is kept whether
    // or not the file exists, and only O_TRUNC empties it first.
    constexpr int kAppend = STORAGE_POSIX_O_CREAT | STORAGE_POSIX_O_APPEND;
    struct Case {
        int flags;
        bool exists;
        const char* after;
    };
    const Case cases[] = {
        {STORAGE_POSIX_O_WRONLY | kAppend, true, "old;new"},
        {STORAGE_POSIX_O_RDWR | kAppend, true, "old;new"},
        {STORAGE_POSIX_O_WRONLY | kAppend, false, "new"},
        {STORAGE_POSIX_O_WRONLY | STORAGE_POSIX_O_CREAT | STORAGE_POSIX_O_TRUNC, true, "new"},
    };
    for(const Case& c : cases) {
        // Removed first so that one case's file never carries into the next.
        std::filesystem::remove(area("ext") / "log");
        if(c.exists) put(area("ext") / "log", "old;");
        int fd = _open("/ext/log", c.flags);
        ASSERT_GE(fd, 0) << c.flags;
        EXPECT_EQ(_write(fd, "new", 3), 3) << c.flags;
        EXPECT_EQ(_close(fd), 0);
        EXPECT_EQ(get(area("ext") / "log"), c.after) << c.flags;
    }
}

}  // namespace
