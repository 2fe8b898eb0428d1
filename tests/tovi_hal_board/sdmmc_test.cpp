/*
 * Tests the host SD card, which is described by sdcard.conf in the data folder and stored as a
 * sparse block image. Each test brings the card up with init_card before reading info or making
 * transfers. The state set through host_sdmmc_set_state (present, absent or unreadable) decides
 * whether init, info and transfers succeed. Init logs a failed MMC attempt before it tries the
 * card as SD. Tests that switch to another data folder switch back to the fixture's folder()
 * before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board_test.h"
#include "host_sdmmc.h"
#include "test_runtime.h"
#include "tovi_hal_sdmmc.h"

namespace {

constexpr uint32_t kTimeoutMs = 10000;
constexpr uint32_t kBlockSize = 512;
constexpr uint64_t kSixteenGib = 16ULL * 1024 * 1024 * 1024;

// The exact log lines, colour escape and CRLF included: the MMC failure at Info level and the SD
// failure at Error level.
const std::string kMmcFailed = "[I][ToviHalSDMMC] \x1b[0mMMC init failed, trying SD card\r\n";
const std::string kSdFailed = "[E][ToviHalSDMMC] \x1b[0mSD card init failed\r\n";

using SdTest = test::BoardTest;

// Fills blocks * 512 bytes with seed + 7 * index, modulo 256. Seed 3, for example, gives 3, 10,
// 17, and so on.
std::vector<uint8_t> pattern(uint32_t blocks, uint8_t seed) {
    std::vector<uint8_t> bytes(static_cast<size_t>(blocks) * kBlockSize);
    for(size_t index = 0; index < bytes.size(); index++)
        bytes[index] = static_cast<uint8_t>(seed + index * 7);
    return bytes;
}

// Reads block 0 and reports only whether the read succeeded.
bool read_one_block() {
    std::vector<uint8_t> block(kBlockSize);
    return tovi_hal_sdmmc_read_blocks(block.data(), 0, 1, kTimeoutMs);
}

}  // namespace

TEST_F(SdTest, AFreshBoardHasAPlausibleSixteenGibSdhcCard) {
    tovi_hal_sdmmc_init(false);
    ASSERT_TRUE(tovi_hal_sdmmc_init_card());
    EXPECT_TRUE(tovi_hal_sd_alive());
    ToviHalSdInfo info{};
    ASSERT_TRUE(tovi_hal_sdmmc_get_card_info(&info));
    // 16 GiB is 33554432 blocks of 512 bytes.
    EXPECT_EQ(static_cast<uint64_t>(info.logical_block_count) * info.logical_block_size,
              kSixteenGib);
    EXPECT_EQ(info.logical_block_size, kBlockSize);
    EXPECT_EQ(info.version, ToviHalSdVersion2);
    EXPECT_EQ(info.type, ToviHalSdTypeHCXC);
    EXPECT_EQ(std::strlen(info.oem_id), 2u);
    EXPECT_GE(std::strlen(info.product_name), 1u);
    EXPECT_LE(std::strlen(info.product_name), 5u);
    EXPECT_GE(info.manufacturing_month, 1);
    EXPECT_LE(info.manufacturing_month, 12);
    EXPECT_GE(info.manufacturing_year, 2000);
    // A fresh board creates the sdcard folder and a description whose state is present.
    EXPECT_TRUE(std::filesystem::is_directory(data_path("sdcard")));
    std::string description = test::read_file(data_path("sdcard.conf"));
    EXPECT_NE(description.find("state=present\n"), std::string::npos) << description;
}

TEST_F(SdTest, ACardThatDoesNotAnswerFailsWithBothAttemptsLoggedUntilItIsBack) {
    for(HostSdState state : {HostSdStateAbsent, HostSdStateUnreadable}) {
        const char* name = host_sdmmc_state_name(state);
        // Each pass starts from a working card that can be read.
        ASSERT_TRUE(host_sdmmc_set_state(HostSdStatePresent));
        ASSERT_TRUE(tovi_hal_sdmmc_init_card()) << name;
        ASSERT_TRUE(read_one_block()) << name;

        ASSERT_TRUE(host_sdmmc_set_state(state)) << name;
        EXPECT_EQ(host_sdmmc_get_state(), state);
        // Pulled from under the firmware: transfers fail at once.
        EXPECT_FALSE(read_one_block()) << name;
        test::LogCapture log;
        EXPECT_FALSE(tovi_hal_sdmmc_init_card()) << name;
        size_t mmc = log.text().find(kMmcFailed);
        size_t sd = log.text().find(kSdFailed);
        ASSERT_NE(mmc, std::string::npos) << log.text();
        ASSERT_NE(sd, std::string::npos) << log.text();
        // The MMC attempt must be logged before the SD failure.
        EXPECT_LT(mmc, sd);
        EXPECT_FALSE(tovi_hal_sd_alive()) << name;
        ToviHalSdInfo info{};
        EXPECT_FALSE(tovi_hal_sdmmc_get_card_info(&info)) << name;
        std::vector<uint8_t> block = pattern(1, 1);
        EXPECT_FALSE(tovi_hal_sdmmc_write_blocks(block.data(), 0, 1, kTimeoutMs)) << name;

        // Back in the slot, it answers once it has been brought up again.
        ASSERT_TRUE(host_sdmmc_set_state(HostSdStatePresent));
        // The card is present again but not yet re-initialized, so reads still fail until
        // init_card runs.
        EXPECT_FALSE(read_one_block()) << name;
        log.clear();
        EXPECT_TRUE(tovi_hal_sdmmc_init_card()) << name;
        // Only the absence of the SD failure line is checked.
        EXPECT_EQ(log.text().find(kSdFailed), std::string::npos) << log.text();
        EXPECT_TRUE(tovi_hal_sd_alive()) << name;
        EXPECT_TRUE(tovi_hal_sdmmc_get_card_info(&info)) << name;
        EXPECT_TRUE(read_one_block()) << name;
    }
}

TEST_F(SdTest, BlocksRoundTripThroughASparseImageOfTheCardsSize) {
    ASSERT_TRUE(tovi_hal_sdmmc_init_card());
    ToviHalSdInfo info{};
    ASSERT_TRUE(tovi_hal_sdmmc_get_card_info(&info));
    const struct {
        uint32_t block;
        uint32_t count;
    } places[] = {{0, 1}, {1000003, 3}, {info.logical_block_count - 2, 2}};
    for(const auto& place : places) {
        // Seeding with the block number's low byte gives each place its own contents.
        std::vector<uint8_t> written = pattern(place.count, static_cast<uint8_t>(place.block));
        ASSERT_TRUE(
            tovi_hal_sdmmc_write_blocks(written.data(), place.block, place.count, kTimeoutMs))
            << place.block;
        std::vector<uint8_t> read(written.size());
        ASSERT_TRUE(tovi_hal_sdmmc_read_blocks(read.data(), place.block, place.count, kTimeoutMs))
            << place.block;
        EXPECT_EQ(read, written) << place.block;
    }
    struct stat image {};
    ASSERT_EQ(stat(host::sdmmc_block_image().c_str(), &image), 0);
    // The image is as long as the card. st_blocks counts 512-byte units, and less than 16 MiB of
    // them may be allocated.
    EXPECT_EQ(static_cast<uint64_t>(image.st_size), kSixteenGib);
    // Only what was written takes room.
    EXPECT_LT(static_cast<uint64_t>(image.st_blocks) * 512, 16ULL * 1024 * 1024);
    // Never written blocks read as zeros.
    std::vector<uint8_t> untouched(kBlockSize, 0xAA);
    // The buffer is prefilled with 0xAA, so zeros prove that the read wrote them.
    ASSERT_TRUE(tovi_hal_sdmmc_read_blocks(untouched.data(), 77, 1, kTimeoutMs));
    EXPECT_EQ(untouched, std::vector<uint8_t>(kBlockSize, 0));
}

TEST_F(SdTest, TransfersBeyondTheCardFail) {
    ASSERT_TRUE(tovi_hal_sdmmc_init_card());
    ToviHalSdInfo info{};
    ASSERT_TRUE(tovi_hal_sdmmc_get_card_info(&info));
    std::vector<uint8_t> buffer = pattern(2, 0);
    // Starts on the last block but asks for two. The write starts one past the end. UINT32_MAX + 2
    // wraps to 1 in 32 bits, which would pass a range check that adds in 32 bits.
    EXPECT_FALSE(
        tovi_hal_sdmmc_read_blocks(buffer.data(), info.logical_block_count - 1, 2, kTimeoutMs));
    EXPECT_FALSE(
        tovi_hal_sdmmc_write_blocks(buffer.data(), info.logical_block_count, 1, kTimeoutMs));
    EXPECT_FALSE(tovi_hal_sdmmc_read_blocks(buffer.data(), UINT32_MAX, 2, kTimeoutMs));
}

TEST_F(SdTest, TheDescriptionIsTheCardAndKeepsItsState) {
    test::TempDir other;
    // A comment line, the unreadable state, and every card field, each given as key=value.
    test::write_file(other.path() / "sdcard.conf",
                     "# a small card\n"
                     "state=unreadable\n"
                     "manufacturer_id=0x1b\n"
                     "oem_id=SM\n"
                     "product_name=EB1QT\n"
                     "revision=3.1\n"
                     "serial=0x0badcafe\n"
                     "manufactured=2019-11\n"
                     "block_count=4096\n");
    host_platform_set_data_dir(other.path().c_str());
    EXPECT_EQ(host_sdmmc_get_state(), HostSdStateUnreadable);
    // The unreadable state read from the file makes init fail.
    EXPECT_FALSE(tovi_hal_sdmmc_init_card());

    ASSERT_TRUE(host_sdmmc_set_state(HostSdStatePresent));
    ASSERT_TRUE(tovi_hal_sdmmc_init_card());
    ToviHalSdInfo info{};
    ASSERT_TRUE(tovi_hal_sdmmc_get_card_info(&info));
    EXPECT_EQ(info.logical_block_count, 4096u);
    EXPECT_EQ(info.manufacturer_id, 0x1b);
    EXPECT_STREQ(info.oem_id, "SM");
    EXPECT_STREQ(info.product_name, "EB1QT");
    EXPECT_EQ(info.product_revision_major, 3);
    EXPECT_EQ(info.product_revision_minor, 1);
    EXPECT_EQ(info.product_serial_number, 0x0badcafeu);
    EXPECT_EQ(info.manufacturing_year, 2019);
    EXPECT_EQ(info.manufacturing_month, 11);
    std::string description = test::read_file(other.path() / "sdcard.conf");
    // The change of state is written back into the folder's description.
    EXPECT_NE(description.find("state=present\n"), std::string::npos) << description;

    // Another board, then this one again: the card is read from its file.
    ASSERT_TRUE(host_sdmmc_set_state(HostSdStateAbsent));
    host_platform_set_data_dir(folder().c_str());
    EXPECT_EQ(host_sdmmc_get_state(), HostSdStatePresent);
    host_platform_set_data_dir(other.path().c_str());
    EXPECT_EQ(host_sdmmc_get_state(), HostSdStateAbsent);
    host_platform_set_data_dir(folder().c_str());
}

TEST(SdWithoutDataFolder, TheSlotIsEmpty) {
    // A plain TEST has no fixture data folder, so the state cannot be set and the slot reads as
    // absent.
    EXPECT_FALSE(host_sdmmc_set_state(HostSdStatePresent));
    EXPECT_EQ(host_sdmmc_get_state(), HostSdStateAbsent);
    EXPECT_FALSE(tovi_hal_sdmmc_init_card());
    EXPECT_FALSE(read_one_block());
}

TEST(SdMisuse, ATransferWithoutABufferStopsTheSystem) {
    // A null buffer is refused for both directions.
    EXPECT_CRASH(tovi_hal_sdmmc_read_blocks(nullptr, 0, 1, kTimeoutMs), "tovi_check failed");
    EXPECT_CRASH(tovi_hal_sdmmc_write_blocks(nullptr, 0, 1, kTimeoutMs), "tovi_check failed");
}
