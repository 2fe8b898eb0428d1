/*
 * Exercises the host's battery-backed memory, which is kept as nvm.bin in the fixture's data
 * folder. Tests write raw images into that file, then run the early init or the flag and word
 * setters, and read the result back through host::nvm_read_image or as bytes. Early init keeps an
 * image only if its magic and layout version match and the file is exactly sizeof(NvmData) long.
 * Otherwise it writes a zeroed image. It also sets the log level from the debug flag unless the
 * host log level overrides it, and LevelRestore undoes that in each test that can change the
 * level.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "board_test.h"
#include "host_nvm.h"
#include "host_platform.h"
#include "test_runtime.h"
#include "tovi/core/log.h"
#include "tovi_hal_nvm.h"

namespace {

using NvmTest = test::BoardTest;

// The image's raw bytes in host byte order, the form that nvm.bin holds on disk.
std::string image_bytes(const NvmData& data) {
    return std::string(reinterpret_cast<const char*>(&data), sizeof(data));
}

// Gives every field after the header a non-zero value, with the debug flag set, so a reset shows
// in each field and in the log level.
NvmData image(uint32_t magic, uint32_t version) {
    NvmData data{};
    data.header.magic = magic;
    data.header.version = version;
    data.flags = 1U << ToviHalNvmFlagDebug;
    data.boot_mode = ToviHalNvmBootModeUpdate;
    data.fault_data = 0xDEADBEEF;
    data.switch_pos = 3;
    return data;
}

// The early start leaves the level where a later test expects it.
class LevelRestore {
public:
    // Puts back both the host override and the log level, so a Debug level set by early init does
    // not leak into later tests.
    ~LevelRestore() {
        host_platform_set_log_level(ToviLogLevelDefault);
        tovi_log_set_level(ToviLogLevelInfo);
    }
};

}  // namespace

TEST_F(NvmTest, EarlyStartResetsAMemoryWhoseHeaderIsNotThisLayout) {
    LevelRestore restore;
    const struct {
        const char* what;
        NvmData data;
    } damaged[] = {
        {"another magic", image(0xB00B0004, 1)},
        {"another layout version", image(host::kNvmMagic, 2)},
        {"lost backup supply", image(0, 0)},
        {"random bits", image(0x5A5AA5A5, 0xFFFFFFFF)},
    };
    // Each header is written as a whole image of the right size, so the header alone decides
    // whether the memory is reset.
    for(const auto& start : damaged) {
        test::write_file(data_path("nvm.bin"), image_bytes(start.data));
        tovi_hal_nvm_init_early();
        NvmData after = host::nvm_read_image();
        EXPECT_EQ(after.header.magic, host::kNvmMagic) << start.what;
        EXPECT_EQ(after.header.version, host::kNvmLayoutVersion) << start.what;
        EXPECT_EQ(after.flags, 0u) << start.what;
        EXPECT_EQ(after.boot_mode, 0u) << start.what;
        EXPECT_EQ(after.fault_data, 0u) << start.what;
        EXPECT_EQ(after.switch_pos, 0u) << start.what;
        // The debug flag went with the rest.
        EXPECT_EQ(tovi_log_get_level(), ToviLogLevelInfo) << start.what;
    }
}

// A cut nvm.bin read as a fresh memory but stayed cut until the next write.
TEST_F(NvmTest, EarlyStartResetsAFileThatIsNotAWholeImage) {
    LevelRestore restore;
    const NvmData fresh = image(host::kNvmMagic, host::kNvmLayoutVersion);
    // The bytes of a valid image. The cases empty it, cut it to 7 bytes, or add one byte, so the
    // size alone must trigger the reset.
    const std::string whole = image_bytes(fresh);
    const struct {
        const char* what;
        std::string content;
    } damaged[] = {
        {"empty", ""},
        {"cut", whole.substr(0, 7)},
        {"one byte too many", whole + "x"},
    };
    for(const auto& start : damaged) {
        test::write_file(data_path("nvm.bin"), start.content);
        tovi_hal_nvm_init_early();
        NvmData after = host::nvm_read_image();
        // Early init must rewrite the file itself to full size, not only treat its contents as
        // fresh.
        EXPECT_EQ(test::read_file(data_path("nvm.bin")).size(), sizeof(NvmData)) << start.what;
        EXPECT_EQ(after.header.magic, host::kNvmMagic) << start.what;
        EXPECT_EQ(after.header.version, host::kNvmLayoutVersion) << start.what;
        EXPECT_EQ(after.flags, 0u) << start.what;
    }
}

// A write that did not take stopped the system with an anonymous "tovi_check failed".
TEST_F(NvmTest, AWriteThatDoesNotTakeStopsTheSystemSayingWhy) {
    const std::filesystem::path file = data_path("nvm.bin");
    const std::filesystem::path temporary = data_path("nvm.bin.new");
    // Each case blocks one step of the write: creating nvm.bin.new, writing it, or replacing
    // nvm.bin with it. The reason is matched as a regular expression.
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::string reason;
    } failures[] = {
        {"the temporary file cannot be made", [&] { std::filesystem::create_directory(temporary); },
         "cannot create .*nvm\\.bin\\.new: Is a directory"},
        {"the disk is full", [&] { std::filesystem::create_symlink("/dev/full", temporary); },
         "cannot write .*nvm\\.bin\\.new: No space left on device"},
        {"the file cannot be replaced",
         [&] {
             std::filesystem::create_directory(file);
             test::write_file(file / "in the way", "");
         },
         "cannot replace .*nvm\\.bin: Is a directory"},
    };
    for(const auto& failure : failures) {
        failure.prepare();
        // /dev/full accepts the open but fails every write with "No space left on device", which
        // is how the second case makes the disk look full.
        EXPECT_CRASH(tovi_hal_nvm_set_flag(ToviHalNvmFlagDebug),
                     "Battery-backed memory write failed: " + failure.reason)
            << failure.what;
        // Clears both paths for the next case. remove_all deletes the symlink itself, not
        // /dev/full.
        std::filesystem::remove_all(temporary);
        std::filesystem::remove_all(file);
    }
}

TEST_F(NvmTest, EarlyStartKeepsAMemoryOfThisLayout) {
    LevelRestore restore;
    NvmData valid = image(host::kNvmMagic, host::kNvmLayoutVersion);
    test::write_file(data_path("nvm.bin"), image_bytes(valid));
    tovi_hal_nvm_init_early();
    // A valid image is left byte for byte, and its debug flag raises the level to Debug.
    EXPECT_EQ(test::read_file(data_path("nvm.bin")), image_bytes(valid));
    EXPECT_EQ(tovi_log_get_level(), ToviLogLevelDebug);
}

TEST_F(NvmTest, EachFlagRoundTripsThroughItsBitInTheFile) {
    // Sets and then clears one flag at a time, so the flags word must hold exactly bit index. Flag
    // 2, for example, writes 0b100.
    for(int index = 0; index < ToviHalNvmFlagCount; index++) {
        auto flag = static_cast<ToviHalNvmFlag>(index);
        tovi_hal_nvm_set_flag(flag);
        EXPECT_TRUE(tovi_hal_nvm_is_flag_set(flag)) << index;
        EXPECT_EQ(host::nvm_read_image().flags, 1U << index) << index;
        tovi_hal_nvm_reset_flag(flag);
        EXPECT_FALSE(tovi_hal_nvm_is_flag_set(flag)) << index;
        EXPECT_EQ(host::nvm_read_image().flags, 0u) << index;
    }
}

TEST_F(NvmTest, FaultDataAndSwitchPositionRoundTripInTheirOwnWords) {
    for(uint32_t value : {0u, 1u, 4u, 0xDEADBEEFu, UINT32_MAX}) {
        tovi_hal_nvm_set_fault_data(value);
        // switch_pos gets the complement, so the two words never hold the same value and a swapped
        // offset would show.
        tovi_hal_nvm_set_switch_pos(~value);
        EXPECT_EQ(tovi_hal_nvm_get_fault_data(), value);
        EXPECT_EQ(tovi_hal_nvm_get_switch_pos(), ~value);
        std::string bytes = test::read_file(data_path("nvm.bin"));
        // 24 bytes in all, with the fault word at offset 16 and the switch position at offset 20,
        // both read in host byte order.
        ASSERT_EQ(bytes.size(), 24u);
        uint32_t fault_data, switch_pos;
        std::memcpy(&fault_data, bytes.data() + 16, 4);
        std::memcpy(&switch_pos, bytes.data() + 20, 4);
        EXPECT_EQ(fault_data, value);
        EXPECT_EQ(switch_pos, ~value);
    }
    // The reset zeroes both words.
    tovi_hal_nvm_reset();
    EXPECT_EQ(tovi_hal_nvm_get_fault_data(), 0u);
    EXPECT_EQ(tovi_hal_nvm_get_switch_pos(), 0u);
}

TEST_F(NvmTest, FlagChangesAreLoggedAtDebug) {
    LevelRestore restore;
    test::LogCapture log;
    tovi_log_set_level(ToviLogLevelDebug);
    tovi_hal_nvm_set_flag(ToviHalNvmFlagDetailedFilename);
    tovi_hal_nvm_reset_flag(ToviHalNvmFlagDetailedFilename);
    // The expected text includes the level tag, the module tag, the colour-reset escape and the
    // CRLF ending that the logger writes.
    EXPECT_NE(log.text().find("[D][ToviHalNvm] \x1b[0mFlag detailed_filename set\r\n"),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("[D][ToviHalNvm] \x1b[0mFlag detailed_filename cleared\r\n"),
              std::string::npos)
        << log.text();
}

TEST_F(NvmTest, TheHostLogLevelWinsOverTheDebugFlag) {
    LevelRestore restore;
    const struct {
        bool debug_flag;
        ToviLogLevel host_level;
        ToviLogLevel expected;
    } cases[] = {
        {true, ToviLogLevelDefault, ToviLogLevelDebug},
        {false, ToviLogLevelDefault, ToviLogLevelInfo},
        {true, ToviLogLevelInfo, ToviLogLevelInfo},
        {false, ToviLogLevelTrace, ToviLogLevelTrace},
        {false, ToviLogLevelNone, ToviLogLevelNone},
    };
    // Under the Default host level the flag chooses between Debug and Info. Any other host level
    // is used as it is, whatever the flag says, including None.
    for(const auto& start : cases) {
        if(start.debug_flag) {
            tovi_hal_nvm_set_flag(ToviHalNvmFlagDebug);
        } else {
            tovi_hal_nvm_reset_flag(ToviHalNvmFlagDebug);
        }
        host_platform_set_log_level(start.host_level);
        // The flag is written to the file before init, so early init reads it the way it would at
        // boot.
        tovi_hal_nvm_init_early();
        EXPECT_EQ(tovi_log_get_level(), start.expected)
            << "debug flag " << start.debug_flag << ", host level " << start.host_level;
    }
}
