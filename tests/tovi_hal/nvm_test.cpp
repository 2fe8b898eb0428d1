/*
 * Checks the battery-backed memory layer of the host board. Boot mode and flags are stored in
 * nvm.bin, in the folder given to host_platform_set_data_dir. The folder-switching cases show that
 * each read goes back to that file. NvmInDataFolder gives each test a fresh temporary folder, so
 * no test sees another's file. The cases cover fresh defaults, the exact 24-byte image, flags that
 * change alone, reset, files of a wrong size, failed writes and bad flags that stop the system,
 * the in-process fallback, and the debug flag choosing the log level at early start.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "host_platform.h"
#include "temp_dir.h"
#include "test_runtime.h"
#include "tovi/core/log.h"
#include "tovi_hal_nvm.h"

namespace {

// The board keeps its battery-backed memory in a data folder of its own for
// the life of the object; without a folder it is kept in the process.
class NvmInDataFolder : public testing::Test {
protected:
    // The member folder_ is built before this body runs, so its path is ready to hand over.
    NvmInDataFolder() { host_platform_set_data_dir(folder_.path().c_str()); }
    // Drops the folder setting so later tests in the process do not keep using this test's folder.
    ~NvmInDataFolder() override { host_platform_set_data_dir(""); }

    std::filesystem::path file() const { return folder_.path() / "nvm.bin"; }

    test::TempDir folder_;
};

// Every flag the loops walk through; ToviHalNvmFlagCount lies past them and is refused, as
// AFlagOutsideTheSetStopsTheSystem checks.
constexpr ToviHalNvmFlag kFlags[] = {ToviHalNvmFlagDebug, ToviHalNvmFlagDetailedFilename,
                                     ToviHalNvmFlagStorageFormatInternal};

}  // namespace

TEST_F(NvmInDataFolder, AFreshBoardBootsNormallyWithoutFlags) {
    EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeNormal);
    for(ToviHalNvmFlag flag : kFlags)
        EXPECT_FALSE(tovi_hal_nvm_is_flag_set(flag)) << flag;
}

TEST_F(NvmInDataFolder, BootModeRoundTripsThroughTheFile) {
    tovi_hal_nvm_set_boot_mode(ToviHalNvmBootModeUpdate);
    EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeUpdate);
    // The file is the memory: another board does not see it, this one again does.
    ASSERT_TRUE(std::filesystem::exists(file()));
    {
        // A second, empty folder has no nvm.bin, so the read gives the default. Back in folder_,
        // the stored Update returns, so the value comes from the file rather than from memory.
        test::TempDir other;
        host_platform_set_data_dir(other.path().c_str());
        EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeNormal);
    }
    host_platform_set_data_dir(folder_.path().c_str());
    EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeUpdate);

    tovi_hal_nvm_set_boot_mode(ToviHalNvmBootModeNormal);
    EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeNormal);
}

TEST_F(NvmInDataFolder, TheFileIsTheLittleEndianImageWithItsHeader) {
    tovi_hal_nvm_set_boot_mode(ToviHalNvmBootModeUpdate);
    tovi_hal_nvm_set_flag(ToviHalNvmFlagDebug);
    // The file is read straight after the setters return, so each must have written the whole
    // image by then. The 24-byte comparison is exact, so any field that moves or changes size
    // fails it.
    std::ifstream stream(file(), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // magic, layout version, flags, boot mode, fault data, switch position
    const std::string expected(
        "\x05\x00\x0b\xb0"
        "\x01\x00\x00\x00"
        "\x01\x00\x00\x00"
        "\x01\x00\x00\x00"
        "\x00\x00\x00\x00"
        "\x00\x00\x00\x00",
        24);
    EXPECT_EQ(bytes, expected);
}

TEST_F(NvmInDataFolder, EachFlagIsSetAndClearedAlone) {
    for(ToviHalNvmFlag flag : kFlags) {
        tovi_hal_nvm_set_flag(flag);
        for(ToviHalNvmFlag other : kFlags) {
            EXPECT_EQ(tovi_hal_nvm_is_flag_set(other), other == flag) << flag << " " << other;
        }
        // Clearing the flag before the next round keeps one flag set at a time, which the inner
        // check relies on.
        tovi_hal_nvm_reset_flag(flag);
        EXPECT_FALSE(tovi_hal_nvm_is_flag_set(flag)) << flag;
    }
}

TEST_F(NvmInDataFolder, ResetClearsEverything) {
    tovi_hal_nvm_set_boot_mode(ToviHalNvmBootModeUpdate);
    tovi_hal_nvm_set_flag(ToviHalNvmFlagDebug);
    tovi_hal_nvm_reset();
    EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeNormal);
    EXPECT_FALSE(tovi_hal_nvm_is_flag_set(ToviHalNvmFlagDebug));
}

TEST_F(NvmInDataFolder, AFileOfAnotherSizeReadsAsAFreshMemory) {
    // Sizes of 3 and 25 bytes lie on either side of the 24-byte image. Every byte is 0x01, so a
    // file read as an image would not give the defaults checked below.
    for(std::string content : {std::string("\x01\x01\x01", 3), std::string(25, '\x01')}) {
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << content;
        EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeNormal) << content.size();
        EXPECT_FALSE(tovi_hal_nvm_is_flag_set(ToviHalNvmFlagDebug)) << content.size();
    }
}

TEST(NvmMisuse, AWriteThatDoesNotTakeStopsTheSystem) {
    // No file can be created under /proc, so the first write stops the system. The message names
    // nvm.bin.new, the file the write goes through first.
    EXPECT_CRASH(
        {
            host_platform_set_data_dir("/proc/orvo-no-such-folder");
            tovi_hal_nvm_set_boot_mode(ToviHalNvmBootModeUpdate);
        },
        "Battery-backed memory write failed: cannot create /proc/orvo-no-such-folder/nvm.bin.new");
}

TEST(NvmMisuse, AFlagOutsideTheSetStopsTheSystem) {
    // ToviHalNvmFlagCount is past the set, and both setting and reading it fail the check.
    EXPECT_CRASH(tovi_hal_nvm_set_flag(ToviHalNvmFlagCount), "tovi_check failed");
    EXPECT_CRASH(tovi_hal_nvm_is_flag_set(ToviHalNvmFlagCount), "tovi_check failed");
}

// No fixture here, so no data folder is set and the content lives in the process; reset still
// brings back Normal.
TEST(NvmWithoutDataFolder, KeepsItsContentInTheProcess) {
    tovi_hal_nvm_set_boot_mode(ToviHalNvmBootModeUpdate);
    EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeUpdate);
    tovi_hal_nvm_reset();
    EXPECT_EQ(tovi_hal_nvm_get_boot_mode(), ToviHalNvmBootModeNormal);
}

TEST_F(NvmInDataFolder, TheDebugFlagSetsTheLogLevelAtEarlyStart) {
    const struct {
        bool debug;
        ToviLogLevel level;
    } cases[] = {{true, ToviLogLevelDebug}, {false, ToviLogLevelInfo}};
    // The second case runs after the first, so it also shows the level dropping from Debug back to
    // Info once the flag is cleared before tovi_hal_nvm_init_early.
    for(const auto& start : cases) {
        if(start.debug) {
            tovi_hal_nvm_set_flag(ToviHalNvmFlagDebug);
        } else {
            tovi_hal_nvm_reset_flag(ToviHalNvmFlagDebug);
        }
        tovi_hal_nvm_init_early();
        EXPECT_EQ(tovi_log_get_level(), start.level) << "debug flag " << start.debug;
    }
}
