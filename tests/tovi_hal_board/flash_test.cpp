/*
 * Checks the one-time-programmable area of the flash layer on the host board, kept per test in the
 * data folder of test::BoardTest. Programming works by whole lines. An attempt that falls outside
 * the area, is off a line boundary, is empty, or touches a used line returns false and writes
 * nothing. Any line written once, even with 0xFF bytes or partly, stays used. The helpers build
 * known data, read the whole area back, and check for bytes still at 0xFF.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "board_test.h"
#include "test_runtime.h"
#include "tovi_hal_flash.h"

namespace {

constexpr uint32_t kBase = TOVI_HAL_FLASH_OTP_BASE;
constexpr uint32_t kLine = TOVI_HAL_FLASH_OTP_LINE_SIZE;

using OtpTest = test::BoardTest;

// Bytes count up from first and wrap past 0xFF, so pattern(3) is 0x10, 0x11, 0x12.
std::vector<uint8_t> pattern(size_t length, uint8_t first = 0x10) {
    std::vector<uint8_t> bytes(length);
    for(size_t index = 0; index < length; index++)
        bytes[index] = static_cast<uint8_t>(first + index);
    return bytes;
}

std::vector<uint8_t> read_area() {
    std::vector<uint8_t> area(TOVI_HAL_FLASH_OTP_SIZE);
    // The check sits here so that a failed read shows up in whichever test called it.
    EXPECT_TRUE(tovi_hal_flash_read_otp(kBase, area.data(), area.size()));
    return area;
}

// 0xFF marks an erased byte here; an empty vector counts as erased.
bool all_erased(const std::vector<uint8_t>& bytes) {
    for(uint8_t byte : bytes) {
        if(byte != 0xFF) return false;
    }
    return true;
}

}  // namespace

TEST_F(OtpTest, RefusesRangesOutsideTheAreaOrOffTheLinesWithoutWriting) {
    const struct {
        const char* what;
        uint32_t address;
        size_t length;
    } refused[] = {
        {"below the area", kBase - kLine, 16},
        {"misaligned by one", kBase + 1, 16},
        {"misaligned by half a line", kBase + 8, 8},
        {"at the end", kBase + TOVI_HAL_FLASH_OTP_SIZE, 16},
        {"across the end", kBase + TOVI_HAL_FLASH_OTP_SIZE - kLine, 32},
        {"longer than the area", kBase, TOVI_HAL_FLASH_OTP_SIZE + 1},
        {"nothing", kBase, 0},
        {"far away", 0x08000000, 16},
    };
    // One byte longer than the area, so even the longest attempt reads only within the buffer.
    std::vector<uint8_t> data = pattern(TOVI_HAL_FLASH_OTP_SIZE + 1);
    for(const auto& attempt : refused) {
        EXPECT_FALSE(tovi_hal_flash_program_otp(attempt.address, data.data(), attempt.length))
            << attempt.what;
        // The whole area is read after each refusal, so a partial write by any attempt is caught.
        EXPECT_TRUE(all_erased(read_area())) << attempt.what;
    }
}

TEST_F(OtpTest, TheWholeAreaCanBeProgrammedOnce) {
    std::vector<uint8_t> data = pattern(TOVI_HAL_FLASH_OTP_SIZE);
    EXPECT_TRUE(tovi_hal_flash_program_otp(kBase, data.data(), data.size()));
    EXPECT_EQ(read_area(), data);
    EXPECT_FALSE(tovi_hal_flash_program_otp(kBase, data.data(), data.size()));
}

TEST_F(OtpTest, ALineIsProgrammedOnlyOnceEvenWithErasedBytes) {
    std::vector<uint8_t> erased(kLine, 0xFF);
    // Programming an all-0xFF line succeeds, yet the line is used from then on, as the next
    // refusal shows.
    EXPECT_TRUE(tovi_hal_flash_program_otp(kBase + 2 * kLine, erased.data(), erased.size()));
    std::vector<uint8_t> data = pattern(kLine);
    EXPECT_FALSE(tovi_hal_flash_program_otp(kBase + 2 * kLine, data.data(), data.size()));
    EXPECT_TRUE(all_erased(read_area()));
}

TEST_F(OtpTest, APartLineIsPaddedWithErasedBytesAndCountsAsProgrammed) {
    std::vector<uint8_t> data = pattern(4);
    ASSERT_TRUE(tovi_hal_flash_program_otp(kBase + 3 * kLine, data.data(), data.size()));
    std::vector<uint8_t> line(kLine);
    ASSERT_TRUE(tovi_hal_flash_read_otp(kBase + 3 * kLine, line.data(), line.size()));
    EXPECT_EQ(std::vector<uint8_t>(line.begin(), line.begin() + 4), data);
    EXPECT_TRUE(all_erased(std::vector<uint8_t>(line.begin() + 4, line.end())));
    // The 0xFF padding does not leave the line free: the same write is refused.
    EXPECT_FALSE(tovi_hal_flash_program_otp(kBase + 3 * kLine, data.data(), data.size()));
}

TEST_F(OtpTest, AWriteOverlappingAProgrammedLineWritesNothing) {
    std::vector<uint8_t> middle = pattern(kLine, 0x80);
    ASSERT_TRUE(tovi_hal_flash_program_otp(kBase + 5 * kLine, middle.data(), middle.size()));
    std::vector<uint8_t> three_lines = pattern(3 * kLine);
    EXPECT_FALSE(
        tovi_hal_flash_program_otp(kBase + 4 * kLine, three_lines.data(), three_lines.size()));
    std::vector<uint8_t> area = read_area();
    EXPECT_TRUE(
        all_erased(std::vector<uint8_t>(area.begin() + 4 * kLine, area.begin() + 5 * kLine)));
    EXPECT_TRUE(
        all_erased(std::vector<uint8_t>(area.begin() + 6 * kLine, area.begin() + 7 * kLine)));
    // The neighbours are still free.
    EXPECT_TRUE(tovi_hal_flash_program_otp(kBase + 4 * kLine, three_lines.data(), kLine));
    EXPECT_TRUE(tovi_hal_flash_program_otp(kBase + 6 * kLine, three_lines.data(), kLine));
}

TEST_F(OtpTest, TheAreaBelongsToTheDeviceOfTheDataFolder) {
    std::vector<uint8_t> data = pattern(kLine);
    ASSERT_TRUE(tovi_hal_flash_program_otp(kBase, data.data(), data.size()));
    // The file in the data folder is the area's size plus 32 bytes.
    EXPECT_EQ(test::read_file(data_path("otp.bin")).size(), TOVI_HAL_FLASH_OTP_SIZE + 32u);
    {
        test::TempDir other;
        host_platform_set_data_dir(other.path().c_str());
        // A fresh folder has no programmed lines, so the area reads as erased there.
        EXPECT_TRUE(all_erased(read_area()));
    }
    host_platform_set_data_dir(folder().c_str());
    std::vector<uint8_t> area = read_area();
    EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + kLine), data);
}
