// A full area: writes, seeks, folders and copies that need clusters it no
// longer has, and the free space the area then reports.

#include <string>

#include "host_settings_file.h"
#include "storage_fixture.h"

namespace {

using test::FileHandle;

// The main area made 1 MiB (256 clusters of 4 KiB) for the test.
class StorageSpace : public test::StorageTest {
protected:
    static constexpr uint32_t kSectors = 2048;

    void SetUp() override {
        StorageTest::SetUp();
        std::optional<host::SettingsFile> description =
            host::SettingsFile::read(description_path());
        ASSERT_TRUE(description);
        sectors_ = description->get("sectors").value_or("");
        description->set("sectors", std::to_string(kSectors));
        ASSERT_TRUE(description->write(description_path(), "A test's small main area."));
        remount();
    }

    void TearDown() override {
        std::optional<host::SettingsFile> description =
            host::SettingsFile::read(description_path());
        if(description && !sectors_.empty()) {
            description->set("sectors", sectors_);
            EXPECT_TRUE(description->write(description_path(), "A test's small main area."));
        }
        remount();
        StorageTest::TearDown();
    }

    void remount() {
        EXPECT_EQ(storage_sd_unmount(storage, "/ext"), FSE_OK);
        EXPECT_EQ(storage_sd_mount(storage, "/ext"), FSE_OK);
    }

    uint64_t free_space() {
        uint64_t free_bytes = 0;
        bool read_only = true;
        EXPECT_EQ(storage_common_fs_info(storage, "/ext", nullptr, &free_bytes, &read_only),
                  FSE_OK);
        return free_bytes;
    }

    static std::string description_path() {
        return (data_folder() / "sdcard" / "part2.conf").string();
    }

    std::string sectors_;
};

// Writes went on past the area's size: only the free-space figure knew it.
TEST_F(StorageSpace, WritesEndShortWithDeniedOnceTheAreaIsFull) {
    const uint64_t empty = free_space();
    ASSERT_EQ(empty, uint64_t{kSectors} * 512);
    ASSERT_TRUE(test::write_file(storage, "/ext/small", std::string(100, 's')));
    const uint64_t cluster = empty - free_space();
    ASSERT_EQ(cluster, 4096u);

    FileHandle big(storage);
    ASSERT_TRUE(storage_file_open(big, "/ext/big", FSAM_WRITE, FSOM_CREATE_NEW));
    std::string content(empty, 'b');
    const size_t written = storage_file_write(big, content.data(), content.size());
    EXPECT_EQ(written, empty - cluster);
    EXPECT_EQ(storage_file_get_error(big), FSE_DENIED);
    EXPECT_EQ(storage_file_write(big, "x", 1), 0u);
    EXPECT_EQ(storage_file_get_error(big), FSE_DENIED);
    EXPECT_FALSE(storage_file_seek(big, static_cast<uint32_t>(written + 1), true));
    EXPECT_EQ(storage_file_get_error(big), FSE_DENIED);
    EXPECT_EQ(storage_file_tell(big), written);
    storage_file_close(big);
    EXPECT_EQ(std::filesystem::file_size(area("ext") / "big"), written);
    EXPECT_EQ(free_space(), 0u);

    // The last cluster of a file still takes what fits in it.
    FileHandle small(storage);
    ASSERT_TRUE(storage_file_open(small, "/ext/small", FSAM_WRITE, FSOM_OPEN_APPEND));
    EXPECT_EQ(storage_file_write(small, content.data(), cluster), cluster - 100);
    EXPECT_EQ(storage_file_get_error(small), FSE_DENIED);
    storage_file_close(small);
    EXPECT_EQ(std::filesystem::file_size(area("ext") / "small"), cluster);

    EXPECT_EQ(storage_common_mkdir(storage, "/ext/d"), FSE_DENIED);
    EXPECT_EQ(storage_common_copy(storage, "/ext/small", "/ext/copy"), FSE_DENIED);

    // Space that is given back can be written again.
    EXPECT_EQ(storage_common_remove(storage, "/ext/big"), FSE_OK);
    EXPECT_EQ(free_space(), written);
    EXPECT_TRUE(test::write_file(storage, "/ext/again", content.substr(0, written)));
    EXPECT_EQ(free_space(), 0u);
}

}  // namespace
