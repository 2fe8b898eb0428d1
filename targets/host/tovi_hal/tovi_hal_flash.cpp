// The OTP area of the simulated flash lives in "otp.bin" in the data folder:
// the area's 512 bytes, then one byte per 16-byte line, 0xFF while the line
// is erased and 0x00 once it has been programmed (a line programmed with
// 0xFF bytes cannot be programmed again either). Without a data folder the
// area lives as long as the process.

#include "tovi_hal_flash.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "host_platform.h"
#include "host_settings_file.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"

namespace {

constexpr const char* kTag = "ToviHalFlash";
constexpr const char* kFileName = "otp.bin";
constexpr size_t kLines = TOVI_HAL_FLASH_OTP_SIZE / TOVI_HAL_FLASH_OTP_LINE_SIZE;
constexpr uint8_t kErased = 0xFF;
constexpr uint8_t kLineProgrammed = 0x00;

struct OtpArea {
    std::array<uint8_t, TOVI_HAL_FLASH_OTP_SIZE> bytes;
    std::array<uint8_t, kLines> line_state;

    static OtpArea erased() {
        OtpArea area;
        area.bytes.fill(kErased);
        area.line_state.fill(kErased);
        return area;
    }
};
static_assert(sizeof(OtpArea) == TOVI_HAL_FLASH_OTP_SIZE + kLines);

std::mutex g_lock;
OtpArea g_memory = OtpArea::erased();

// A missing file, or one of another size, is a never programmed area.
OtpArea load() {
    std::string path = host::platform_data_path(kFileName);
    if(path.empty()) return g_memory;
    std::ifstream stream(path, std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    OtpArea area = OtpArea::erased();
    if(content.size() == sizeof(OtpArea)) std::memcpy(&area, content.data(), sizeof(area));
    return area;
}

bool store(const OtpArea& area) {
    std::string path = host::platform_data_path(kFileName);
    if(path.empty()) {
        g_memory = area;
        return true;
    }
    return host::write_file_whole(path,
                                  std::string(reinterpret_cast<const char*>(&area), sizeof(area)));
}

bool inside_area(uint32_t address, size_t length) {
    return address >= TOVI_HAL_FLASH_OTP_BASE &&
           address - TOVI_HAL_FLASH_OTP_BASE <= TOVI_HAL_FLASH_OTP_SIZE &&
           length <= TOVI_HAL_FLASH_OTP_SIZE - (address - TOVI_HAL_FLASH_OTP_BASE);
}

bool line_is_blank(const OtpArea& area, size_t line) {
    auto first = area.bytes.begin() + line * TOVI_HAL_FLASH_OTP_LINE_SIZE;
    return area.line_state[line] == kErased &&
           std::all_of(first, first + TOVI_HAL_FLASH_OTP_LINE_SIZE,
                       [](uint8_t byte) { return byte == kErased; });
}

}  // namespace

extern "C" {

void tovi_hal_flash_init(void) {
    TOVI_LOG_I(kTag, "Init OK");
}

bool tovi_hal_flash_program_otp(uint32_t address, const void* data, size_t length) {
    tovi_check(data || length == 0);
    tovi_check(!tovi_kernel_is_irq_or_masked());
    if(length == 0 || !inside_area(address, length) ||
       address % TOVI_HAL_FLASH_OTP_LINE_SIZE != 0) {
        return false;
    }
    size_t offset = address - TOVI_HAL_FLASH_OTP_BASE;
    size_t first_line = offset / TOVI_HAL_FLASH_OTP_LINE_SIZE;
    size_t end_line =
        (offset + length + TOVI_HAL_FLASH_OTP_LINE_SIZE - 1) / TOVI_HAL_FLASH_OTP_LINE_SIZE;

    std::lock_guard guard(g_lock);
    OtpArea area = load();
    for(size_t line = first_line; line < end_line; line++) {
        if(!line_is_blank(area, line)) return false;
    }
    std::memcpy(area.bytes.data() + offset, data, length);
    std::fill(area.line_state.begin() + first_line, area.line_state.begin() + end_line,
              kLineProgrammed);
    return store(area);
}

bool tovi_hal_flash_read_otp(uint32_t address, void* data, size_t length) {
    tovi_check(data || length == 0);
    tovi_check(!tovi_kernel_is_irq_or_masked());
    if(!inside_area(address, length)) return false;
    if(length == 0) return true;
    std::lock_guard guard(g_lock);
    OtpArea area = load();
    std::memcpy(data, area.bytes.data() + (address - TOVI_HAL_FLASH_OTP_BASE), length);
    return true;
}

}  // extern "C"
