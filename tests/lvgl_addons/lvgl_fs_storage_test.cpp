// LVGL's file system over the storage service (lvgl_fs_storage), through
// LVGL's public file API.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lvgl.h"
#include "lvgl_fs_storage.h"
#include "storage_fixture.h"

namespace {

// Checks LVGL's file calls (open, read, write, seek, tell, directory listing) against files that
// the storage fixture's put places and get reads back. The fixture sets up storage first, then
// LVGL is initialized, then this driver is registered; TearDown undoes them in reverse. A path
// with a "C:" drive letter and the same path without one both reach the storage path. A path with
// a "D:" drive letter finds no driver. read_rest drains a file from its current position and is
// the common check after each open or seek.
class LvglFsStorage : public test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        // LVGL must be initialized before the storage driver can register itself with it.
        lv_init();
        lvgl_fs_storage_init();
    }
    void TearDown() override {
        // LVGL goes first, in reverse of SetUp, so the storage under the driver still exists while
        // LVGL shuts down.
        lv_deinit();
        StorageTest::TearDown();
    }

    // Everything left from the position on, read in small pieces.
    static std::string read_rest(lv_fs_file_t* file) {
        std::string text;
        char buf[4];
        uint32_t br = 0;
        // A 10-byte file is read as 4, 4 and 2 bytes, then a read of 0 bytes that still returns OK
        // ends the loop. This covers reads that cross chunk ends as well as the read at end of
        // file.
        do {
            EXPECT_EQ(lv_fs_read(file, buf, sizeof(buf), &br), LV_FS_RES_OK);
            // Only br bytes are appended, because the last read before the end fills less than the
            // whole buffer.
            text.append(buf, br);
        } while(br > 0);
        return text;
    }
};

TEST_F(LvglFsStorage, PathsWithAndWithoutTheDriveLetterReachTheStoragePath) {
    put(area("ext") / "images" / "a.bin", "0123456789");
    // Both spellings must open the same stored file and give the same bytes.
    for(const char* path : {"/ext/images/a.bin", "C:/ext/images/a.bin"}) {
        SCOPED_TRACE(path);
        lv_fs_file_t file;
        ASSERT_EQ(lv_fs_open(&file, path, LV_FS_MODE_RD), LV_FS_RES_OK);
        EXPECT_EQ(read_rest(&file), "0123456789");
        EXPECT_EQ(lv_fs_close(&file), LV_FS_RES_OK);
    }
    lv_fs_file_t file;
    // No driver is registered under "D:", so LVGL reports the file as not existing.
    EXPECT_EQ(lv_fs_open(&file, "D:/ext/images/a.bin", LV_FS_MODE_RD), LV_FS_RES_NOT_EX);
}

TEST_F(LvglFsStorage, OpeningAMissingFileFailsInEveryModeAndCreatesNothing) {
    // The combined read-write mode is tried too, so no mode may create a missing file.
    for(auto mode :
        {LV_FS_MODE_RD, LV_FS_MODE_WR, static_cast<lv_fs_mode_t>(LV_FS_MODE_RD | LV_FS_MODE_WR)}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        lv_fs_file_t file;
        EXPECT_NE(lv_fs_open(&file, "/ext/missing.bin", mode), LV_FS_RES_OK);
        // After a failed open, drv is left null, so this handle must not be read or closed.
        EXPECT_EQ(file.drv, nullptr);
        EXPECT_FALSE(storage_common_exists(storage, "/ext/missing.bin"));
    }
    // The failed handles were freed: they no longer hold the path.
    put(area("ext") / "missing.bin", "here");
    lv_fs_file_t file;
    ASSERT_EQ(lv_fs_open(&file, "/ext/missing.bin", LV_FS_MODE_RD), LV_FS_RES_OK);
    EXPECT_EQ(read_rest(&file), "here");
    EXPECT_EQ(lv_fs_close(&file), LV_FS_RES_OK);
}

TEST_F(LvglFsStorage, WriteModeReadsAndWritesAnExistingFileAndReadModeOnlyReads) {
    put(area("ext") / "f.txt", "abcdef");
    lv_fs_file_t file;
    ASSERT_EQ(lv_fs_open(&file, "/ext/f.txt", LV_FS_MODE_WR), LV_FS_RES_OK);
    char buf[2];
    uint32_t br = 0;
    EXPECT_EQ(lv_fs_read(&file, buf, sizeof(buf), &br), LV_FS_RES_OK);
    EXPECT_EQ(std::string(buf, br), "ab");
    uint32_t bw = 0;
    // WR mode neither truncates nor appends. The write lands at the position left by the 2-byte
    // read, so "cd" becomes "XY" and the file becomes "abXYef".
    EXPECT_EQ(lv_fs_write(&file, "XY", 2, &bw), LV_FS_RES_OK);
    EXPECT_EQ(bw, 2u);
    EXPECT_EQ(lv_fs_close(&file), LV_FS_RES_OK);
    EXPECT_EQ(get(area("ext") / "f.txt"), "abXYef");

    ASSERT_EQ(lv_fs_open(&file, "/ext/f.txt", LV_FS_MODE_RD), LV_FS_RES_OK);
    // A write on a read-only handle still returns OK, but it reports 0 bytes written and leaves
    // the file unchanged.
    EXPECT_EQ(lv_fs_write(&file, "Z", 1, &bw), LV_FS_RES_OK);
    EXPECT_EQ(bw, 0u);
    EXPECT_EQ(lv_fs_close(&file), LV_FS_RES_OK);
    EXPECT_EQ(get(area("ext") / "f.txt"), "abXYef");
}

TEST_F(LvglFsStorage, SeekFromStartCurrentAndEnd) {
    put(area("ext") / "ten.bin", "0123456789");
    // Worked cases for the 10-byte file: SET sets 2 directly, and CUR adds 3+4=7. END counts back
    // from the end, so offset 3 gives 10-3=7 and offset 0 gives 10. Offset 10 gives 0. Offset 11,
    // past the start, stops at 0.
    const struct {
        uint32_t from;  // position before the seek
        uint32_t offset;
        lv_fs_whence_t whence;
        uint32_t expected;
    } cases[] = {
        {5, 2, LV_FS_SEEK_SET, 2},  {3, 4, LV_FS_SEEK_CUR, 7},  {6, 0, LV_FS_SEEK_CUR, 6},
        {0, 3, LV_FS_SEEK_END, 7},  {4, 0, LV_FS_SEEK_END, 10}, {4, 10, LV_FS_SEEK_END, 0},
        {4, 11, LV_FS_SEEK_END, 0},
    };
    for(const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from " << c.from << " offset " << c.offset << " whence " << c.whence);
        lv_fs_file_t file;
        ASSERT_EQ(lv_fs_open(&file, "C:/ext/ten.bin", LV_FS_MODE_RD), LV_FS_RES_OK);
        // The first seek sets a known starting position, so that CUR and END in the second seek
        // start from "from".
        EXPECT_EQ(lv_fs_seek(&file, c.from, LV_FS_SEEK_SET), LV_FS_RES_OK);
        EXPECT_EQ(lv_fs_seek(&file, c.offset, c.whence), LV_FS_RES_OK);
        // The position starts as a value no case expects, so a tell that wrote nothing would fail.
        uint32_t pos = 12345;
        EXPECT_EQ(lv_fs_tell(&file, &pos), LV_FS_RES_OK);
        EXPECT_EQ(pos, c.expected);
        // Reading the rest checks that reads really resume at the position that tell reported.
        EXPECT_EQ(read_rest(&file), std::string("0123456789").substr(c.expected));
        EXPECT_EQ(lv_fs_close(&file), LV_FS_RES_OK);
    }
}

TEST_F(LvglFsStorage, ADirectoryListsItsNamesThenAnEmptyName) {
    put(area("ext") / "d" / "b.bin", "b");
    put(area("ext") / "d" / "a.bin", "a");
    // An empty subdirectory must be listed as well as the files.
    std::filesystem::create_directories(area("ext") / "d" / "sub");
    lv_fs_dir_t dir;
    ASSERT_EQ(lv_fs_dir_open(&dir, "/ext/d"), LV_FS_RES_OK);
    std::vector<std::string> names;
    char name[LV_FS_MAX_PATH_LENGTH];
    // The loop is capped at 10 reads, so a listing that never ends fails instead of looping
    // forever.
    for(int i = 0; i < 10; i++) {
        ASSERT_EQ(lv_fs_dir_read(&dir, name, sizeof(name)), LV_FS_RES_OK);
        // An empty name, returned with OK, is the end of the listing.
        if(name[0] == '\0') break;
        names.emplace_back(name);
    }
    // The listing order is not fixed, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin", "sub"}));
    // A further read after the end again gives an empty name and OK.
    EXPECT_EQ(lv_fs_dir_read(&dir, name, sizeof(name)), LV_FS_RES_OK);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(lv_fs_dir_close(&dir), LV_FS_RES_OK);

    // Names are cut to LVGL's buffer, terminator included.
    put(area("ext") / "e" / "a-long-name.bin", "x");
    ASSERT_EQ(lv_fs_dir_open(&dir, "C:/ext/e"), LV_FS_RES_OK);
    // Five bytes hold four characters and the terminator, so "a-long-name.bin" comes back as
    // "a-lo".
    char small[5];
    EXPECT_EQ(lv_fs_dir_read(&dir, small, sizeof(small)), LV_FS_RES_OK);
    EXPECT_STREQ(small, "a-lo");
    EXPECT_EQ(lv_fs_dir_close(&dir), LV_FS_RES_OK);

    EXPECT_NE(lv_fs_dir_open(&dir, "/ext/no-such-dir"), LV_FS_RES_OK);
    // As with files, a failed directory open leaves drv null.
    EXPECT_EQ(dir.drv, nullptr);
}

}  // namespace
