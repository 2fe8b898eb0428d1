// The battery-backed memory of the simulated board: the retained words are
// kept in the file "nvm.bin" of the data folder, byte for byte as the
// processor holds them (little-endian), header first. The header's magic
// and layout version tell a later layout apart. Every access goes to the
// file, so a restarted firmware and the tests see what was written last.

#include "tovi_hal_nvm.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "host_nvm.h"
#include "host_platform.h"
#include "tovi/core/check.h"
#include "tovi/core/log.h"
#include "tovi_hal_debug.h"

namespace {

constexpr const char* kTag = "ToviHalNvm";
constexpr const char* kFileName = "nvm.bin";

static_assert(std::endian::native == std::endian::little, "the file is the little-endian image");

constexpr std::array<const char*, ToviHalNvmFlagCount> kFlagNames = {"debug", "detailed_filename",
                                                                     "storage_format_internal"};

bool operator==(const NvmData& a, const NvmData& b) {
    return std::memcmp(&a, &b, sizeof(NvmData)) == 0;
}

NvmData fresh_memory() {
    NvmData data{};
    data.header.magic = host::kNvmMagic;
    data.header.version = host::kNvmLayoutVersion;
    return data;
}

bool header_is_current(const NvmData& data) {
    return data.header.magic == host::kNvmMagic && data.header.version == host::kNvmLayoutVersion;
}

std::mutex g_lock;
// The memory when there is no data folder: it lives as long as the process.
NvmData g_memory = fresh_memory();

size_t read_up_to(int fd, void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while(total < size) {
        ssize_t got = read(fd, bytes + total, size - total);
        if(got < 0 && errno == EINTR) continue;
        if(got <= 0) break;
        total += static_cast<size_t>(got);
    }
    return total;
}

// A missing or cut file reads as a fresh memory (a board that lost power).
NvmData load() {
    std::string path = host::platform_data_path(kFileName);
    if(path.empty()) return g_memory;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if(fd < 0) return fresh_memory();
    // One byte more than the image: a longer file is no image either.
    uint8_t content[sizeof(NvmData) + 1];
    size_t size = read_up_to(fd, content, sizeof(content));
    close(fd);
    if(size != sizeof(NvmData)) return fresh_memory();
    NvmData data;
    std::memcpy(&data, content, sizeof(data));
    return data;
}

bool write_all(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while(size > 0) {
        ssize_t written = write(fd, bytes, size);
        if(written < 0 && errno == EINTR) continue;
        if(written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Replaced whole, so that a crash in the middle never leaves a cut file.
bool store(const NvmData& data) {
    std::string path = host::platform_data_path(kFileName);
    if(path.empty()) {
        g_memory = data;
        return true;
    }
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if(fd < 0) return false;
    bool written = write_all(fd, &data, sizeof(data));
    written = close(fd) == 0 && written;
    return written && rename(temporary.c_str(), path.c_str()) == 0;
}

NvmData read_memory() {
    std::lock_guard guard(g_lock);
    return load();
}

template <typename Change>
void modify_memory(Change change) {
    std::lock_guard guard(g_lock);
    NvmData data = load();
    change(data);
    tovi_check(store(data));
    tovi_check(load() == data);
}

uint32_t flag_bit(ToviHalNvmFlag flag) {
    tovi_check(static_cast<uint32_t>(flag) < ToviHalNvmFlagCount);
    return 1U << flag;
}

// The simulator may pin the level (its --log-level option) over the flag.
void apply_host_log_level() {
    int level = host_platform_get_log_level();
    if(level != ToviLogLevelDefault) tovi_log_set_level(static_cast<ToviLogLevel>(level));
}

}  // namespace

namespace host {

NvmData nvm_read_image() {
    return read_memory();
}

const char* nvm_flag_name(ToviHalNvmFlag flag) {
    return static_cast<uint32_t>(flag) < kFlagNames.size() ? kFlagNames[flag] : nullptr;
}

}  // namespace host

extern "C" {

void tovi_hal_nvm_init_early(void) {
    if(!header_is_current(read_memory())) tovi_hal_nvm_reset();
    if(tovi_hal_nvm_is_flag_set(ToviHalNvmFlagDebug)) {
        tovi_hal_debug_enable();
        tovi_log_set_level(ToviLogLevelDebug);
    } else {
        tovi_hal_debug_disable();
        tovi_log_set_level(ToviLogLevelDefault);
    }
    apply_host_log_level();
}

void tovi_hal_nvm_init(void) {
    TOVI_LOG_I(kTag, "Init OK");
}

ToviHalNvmBootMode tovi_hal_nvm_get_boot_mode(void) {
    return static_cast<ToviHalNvmBootMode>(read_memory().boot_mode);
}

void tovi_hal_nvm_set_boot_mode(ToviHalNvmBootMode mode) {
    modify_memory([mode](NvmData& data) { data.boot_mode = mode; });
}

bool tovi_hal_nvm_is_flag_set(ToviHalNvmFlag flag) {
    uint32_t bit = flag_bit(flag);
    return (read_memory().flags & bit) != 0;
}

void tovi_hal_nvm_set_flag(ToviHalNvmFlag flag) {
    uint32_t bit = flag_bit(flag);
    modify_memory([bit](NvmData& data) { data.flags |= bit; });
    TOVI_LOG_D(kTag, "Flag %s set", kFlagNames[flag]);
}

void tovi_hal_nvm_reset_flag(ToviHalNvmFlag flag) {
    uint32_t bit = flag_bit(flag);
    modify_memory([bit](NvmData& data) { data.flags &= ~bit; });
    TOVI_LOG_D(kTag, "Flag %s cleared", kFlagNames[flag]);
}

uint32_t tovi_hal_nvm_get_fault_data(void) {
    return read_memory().fault_data;
}

void tovi_hal_nvm_set_fault_data(uint32_t fault_data) {
    modify_memory([fault_data](NvmData& data) { data.fault_data = fault_data; });
}

uint32_t tovi_hal_nvm_get_switch_pos(void) {
    return read_memory().switch_pos;
}

void tovi_hal_nvm_set_switch_pos(uint32_t position) {
    modify_memory([position](NvmData& data) { data.switch_pos = position; });
}

void tovi_hal_nvm_reset(void) {
    modify_memory([](NvmData& data) { data = fresh_memory(); });
}

}  // extern "C"
