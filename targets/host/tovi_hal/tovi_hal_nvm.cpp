// The battery-backed memory of the simulated board: the retained words are
// kept in the file "nvm.bin" of the data folder, byte for byte as the
// processor holds them (little-endian), header first. The header's magic
// and layout version tell a later layout apart. Every access goes to the
// file, so a restarted firmware and the tests see what was written last.
// A file that is not a whole image of this layout is reset, with a warning
// that says why, at power-up or at the next write; a write that does not
// take stops the system.

#include "tovi_hal_nvm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "host_nvm.h"
#include "host_platform.h"
#include "host_settings_file.h"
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

// The bytes read, up to `size`; -1 after a read error, with errno set.
ssize_t read_up_to(int fd, void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while(total < size) {
        ssize_t got = read(fd, bytes + total, size - total);
        if(got < 0 && errno == EINTR) continue;
        if(got < 0) return -1;
        if(got == 0) break;
        total += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

// The image in the file. A missing file is a fresh memory (a board that lost
// power); so is a damaged one, with what is wrong with it in `damage`.
NvmData load(std::string& damage) {
    std::string path = host::platform_data_path(kFileName);
    if(path.empty()) return g_memory;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if(fd < 0) {
        if(errno != ENOENT) damage = std::string("cannot be read (") + strerror(errno) + ")";
        return fresh_memory();
    }
    // One byte more than the image: a longer file is no image either.
    uint8_t content[sizeof(NvmData) + 1];
    ssize_t size = read_up_to(fd, content, sizeof(content));
    int read_error = errno;
    struct stat status {};
    bool sized = fstat(fd, &status) == 0;
    close(fd);
    if(size < 0) {
        damage = std::string("cannot be read (") + strerror(read_error) + ")";
    } else if(static_cast<size_t>(size) != sizeof(NvmData)) {
        damage = "wrong size " + std::to_string(sized ? status.st_size : size) + " bytes";
    }
    if(!damage.empty()) return fresh_memory();
    NvmData data;
    std::memcpy(&data, content, sizeof(data));
    return data;
}

NvmData load() {
    std::string ignored;
    return load(ignored);
}

// Replaced whole, so that a crash in the middle never leaves a cut file.
bool store(const NvmData& data, std::string& error) {
    std::string path = host::platform_data_path(kFileName);
    if(path.empty()) {
        g_memory = data;
        return true;
    }
    return host::write_file_whole(
        path, std::string(reinterpret_cast<const char*>(&data), sizeof(data)), error);
}

[[noreturn]] void write_failed(const std::string& reason) {
    std::string message = "Battery-backed memory write failed: " + reason;
    tovi_crash(message.c_str());
}

// Every write is read back: one that did not take stops the system, as the
// board's check of the retained memory does.
void store_verified(const NvmData& data) {
    std::string error;
    if(!store(data, error)) write_failed(error);
    std::string damage;
    if(!(load(damage) == data)) {
        write_failed("reading it back: " + (damage.empty() ? "other content" : damage));
    }
}

void warn_reset(const std::string& damage) {
    host::platform_warn(std::string(kFileName) + ": " + damage + ", reset to defaults");
}

NvmData read_memory() {
    std::lock_guard guard(g_lock);
    return load();
}

template <typename Change>
void modify_memory(Change change) {
    std::lock_guard guard(g_lock);
    std::string damage;
    NvmData data = load(damage);
    if(!damage.empty()) warn_reset(damage);
    change(data);
    store_verified(data);
}

// At power-up a memory that is not a whole image of this layout is reset,
// and the person running the simulator told why: a lost backup supply, or on
// the host a file that someone cut or wrote over. A fresh device has no file
// and nothing to reset.
void reset_if_damaged() {
    std::lock_guard guard(g_lock);
    std::string damage;
    NvmData data = load(damage);
    if(damage.empty() && !header_is_current(data)) {
        char text[96];
        snprintf(text, sizeof(text), "header 0x%08lx/%lu is not this layout's (0x%08lx/%lu)",
                 static_cast<unsigned long>(data.header.magic),
                 static_cast<unsigned long>(data.header.version),
                 static_cast<unsigned long>(host::kNvmMagic),
                 static_cast<unsigned long>(host::kNvmLayoutVersion));
        damage = text;
    }
    if(damage.empty()) return;
    warn_reset(damage);
    store_verified(fresh_memory());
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
    reset_if_damaged();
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
