// The SD/MMC host of the simulated board and its microSD card (see
// host_sdmmc.h for the card's files). The card is an SDHC card: SD version
// 2, 512-byte blocks, high speed. Its description is read when the firmware
// or the world first touches it in a data folder, completed with defaults
// (a random serial number) where keys are missing, and written back.

#include "tovi_hal_sdmmc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "host_platform.h"
#include "host_sdmmc.h"
#include "host_settings_file.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"

namespace {

constexpr const char* kTag = "ToviHalSDMMC";
constexpr const char* kDescriptionName = "sdcard.conf";
constexpr const char* kFolderName = "sdcard";
constexpr const char* kImageName = "sdcard.blocks";
constexpr const char* kDescriptionComment =
    "The simulated microSD card (SDHC, 512-byte blocks); its files are in sdcard/.\n"
    "state: present, absent or unreadable (in the slot but not answering).";

constexpr uint32_t kBlockSize = 512;
// 16 GiB.
constexpr uint32_t kDefaultBlockCount = 33554432;

constexpr std::array<const char*, 3> kStateNames = {"present", "absent", "unreadable"};

struct Card {
    HostSdState state = HostSdStateAbsent;
    ToviHalSdInfo info{};
};

// The slot and the firmware's view of it.
struct Slot {
    std::mutex lock;
    bool loaded = false;
    std::string folder;  // the data folder of the loaded card
    Card card;
    // Bumped whenever the card changes under the firmware: pulled, put
    // back, broken, another data folder.
    uint64_t changes = 0;

    bool have_rtos = false;
    bool alive = false;
    uint64_t changes_at_init = 0;
};

Slot& the_slot() {
    static auto* instance = new Slot;
    return *instance;
}

std::optional<unsigned long> parse_number(const std::string& text, unsigned long max) {
    if(text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if(errno != 0 || *end || value > max || text.front() == '-') return std::nullopt;
    return value;
}

std::optional<HostSdState> parse_state(const std::string& text) {
    HostSdState state;
    if(!host_sdmmc_state_from_name(text.c_str(), &state)) return std::nullopt;
    return state;
}

// Reads each key of the description into `card`; false when any was missing
// or malformed (the default stays).
bool read_description(const host::SettingsFile& file, Card& card) {
    ToviHalSdInfo& info = card.info;
    bool complete = true;
    auto value = [&](const char* key) {
        std::optional<std::string> text = file.get(key);
        complete = complete && text;
        return text.value_or("");
    };
    auto check = [&](bool good) {
        complete = complete && good;
        return good;
    };

    if(auto state = parse_state(value("state")); check(state.has_value())) card.state = *state;
    if(auto id = parse_number(value("manufacturer_id"), 0xFF); check(id.has_value())) {
        info.manufacturer_id = static_cast<uint8_t>(*id);
    }
    if(std::string oem = value("oem_id"); check(oem.size() == 2)) {
        std::memcpy(info.oem_id, oem.c_str(), 3);
    }
    if(std::string name = value("product_name"); check(!name.empty() && name.size() <= 5)) {
        std::memset(info.product_name, 0, sizeof(info.product_name));
        std::memcpy(info.product_name, name.c_str(), name.size());
    }
    unsigned major = 0, minor = 0, year = 0, month = 0;
    int consumed = 0;
    std::string revision = value("revision");
    if(check(std::sscanf(revision.c_str(), "%u.%u%n", &major, &minor, &consumed) == 2 &&
             static_cast<size_t>(consumed) == revision.size() && major < 16 && minor < 16)) {
        info.product_revision_major = static_cast<uint8_t>(major);
        info.product_revision_minor = static_cast<uint8_t>(minor);
    }
    if(auto serial = parse_number(value("serial"), UINT32_MAX); check(serial.has_value())) {
        info.product_serial_number = static_cast<uint32_t>(*serial);
    }
    std::string date = value("manufactured");
    if(check(std::sscanf(date.c_str(), "%4u-%2u%n", &year, &month, &consumed) == 2 &&
             static_cast<size_t>(consumed) == date.size() && year >= 2000 && year <= 2255 &&
             month >= 1 && month <= 12)) {
        info.manufacturing_year = static_cast<uint16_t>(year);
        info.manufacturing_month = static_cast<uint8_t>(month);
    }
    if(auto blocks = parse_number(value("block_count"), UINT32_MAX);
       check(blocks.has_value() && *blocks > 0)) {
        info.logical_block_count = static_cast<uint32_t>(*blocks);
    }
    return complete;
}

host::SettingsFile description_of(const Card& card) {
    const ToviHalSdInfo& info = card.info;
    char text[32];
    host::SettingsFile file;
    file.set("state", kStateNames[card.state]);
    std::snprintf(text, sizeof(text), "0x%02x", info.manufacturer_id);
    file.set("manufacturer_id", text);
    file.set("oem_id", info.oem_id);
    file.set("product_name", info.product_name);
    std::snprintf(text, sizeof(text), "%u.%u", info.product_revision_major,
                  info.product_revision_minor);
    file.set("revision", text);
    std::snprintf(text, sizeof(text), "0x%08" PRIx32, info.product_serial_number);
    file.set("serial", text);
    std::snprintf(text, sizeof(text), "%04u-%02u", info.manufacturing_year,
                  info.manufacturing_month);
    file.set("manufactured", text);
    file.set("block_count", std::to_string(info.logical_block_count));
    return file;
}

// A plausible 16 GiB SDHC card, in the slot.
Card default_card() {
    Card card;
    card.state = HostSdStatePresent;
    ToviHalSdInfo& info = card.info;
    info.manufacturer_id = 0x03;
    std::memcpy(info.oem_id, "SD", 3);
    std::memcpy(info.product_name, "SC16G", 6);
    info.product_revision_major = 8;
    info.product_revision_minor = 0;
    info.product_serial_number = std::random_device{}();
    info.manufacturing_year = 2023;
    info.manufacturing_month = 6;
    info.logical_block_count = kDefaultBlockCount;
    return card;
}

Card load_card(const std::string& folder) {
    Card card = default_card();
    std::string path = folder + "/" + kDescriptionName;
    std::optional<host::SettingsFile> file = host::SettingsFile::read(path);
    if(!file || !read_description(*file, card)) {
        (void)description_of(card).write(path, kDescriptionComment);
    }
    std::error_code ignored;
    std::filesystem::create_directories(folder + "/" + kFolderName, ignored);
    return card;
}

void apply_fixed_facts(ToviHalSdInfo& info) {
    info.logical_block_size = kBlockSize;
    info.version = ToviHalSdVersion2;
    info.type = ToviHalSdTypeHCXC;
    info.speed = ToviHalSdSpeedHigh;
}

// Brings the slot up to the current data folder. Called with the lock held.
void refresh(Slot& slot) {
    std::string folder = host::platform_data_dir();
    if(slot.loaded && folder == slot.folder) return;
    slot.card = folder.empty() ? Card{} : load_card(folder);
    apply_fixed_facts(slot.card.info);
    slot.folder = folder;
    slot.loaded = true;
    slot.changes++;
}

bool card_answers(const Slot& slot) {
    return slot.alive && slot.changes == slot.changes_at_init &&
           slot.card.state == HostSdStatePresent;
}

bool inside_card(const Slot& slot, uint32_t block, uint32_t count) {
    return static_cast<uint64_t>(block) + count <= slot.card.info.logical_block_count;
}

// The block image, grown to the card's size (sparse: unwritten blocks read 0).
int open_image(const Slot& slot) {
    std::string path = slot.folder + "/" + kImageName;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if(fd < 0) return -1;
    off_t size = static_cast<off_t>(slot.card.info.logical_block_count) * kBlockSize;
    struct stat status {};
    if(fstat(fd, &status) != 0 || (status.st_size < size && ftruncate(fd, size) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

template <typename Transfer>
bool transfer_all(int fd, off_t offset, size_t size, Transfer transfer) {
    size_t done = 0;
    while(done < size) {
        ssize_t moved = transfer(fd, done, size - done, offset + static_cast<off_t>(done));
        if(moved < 0 && errno == EINTR) continue;
        if(moved <= 0) return false;
        done += static_cast<size_t>(moved);
    }
    return true;
}

template <typename Transfer>
bool transfer_blocks(uint32_t block, uint32_t count, Transfer transfer) {
    tovi_check(!tovi_kernel_is_irq_or_masked());
    Slot& slot = the_slot();
    std::lock_guard guard(slot.lock);
    refresh(slot);
    if(!card_answers(slot) || !inside_card(slot, block, count)) return false;
    if(count == 0) return true;
    int fd = open_image(slot);
    if(fd < 0) return false;
    bool done = transfer_all(fd, static_cast<off_t>(block) * kBlockSize,
                             static_cast<size_t>(count) * kBlockSize, transfer);
    done = close(fd) == 0 && done;
    return done;
}

}  // namespace

extern "C" {

void tovi_hal_sdmmc_init(bool have_rtos) {
    {
        Slot& slot = the_slot();
        std::lock_guard guard(slot.lock);
        slot.have_rtos = have_rtos;
        // The card's files and description are there from the first boot on.
        refresh(slot);
    }
    TOVI_LOG_I(kTag, "Init OK");
}

bool tovi_hal_sdmmc_init_card(void) {
    tovi_check(!tovi_kernel_is_irq_or_masked());
    bool answered;
    {
        Slot& slot = the_slot();
        std::lock_guard guard(slot.lock);
        refresh(slot);
        answered = slot.card.state == HostSdStatePresent;
        slot.alive = answered;
        slot.changes_at_init = slot.changes;
    }
    // The card in the slot is an SD card: the MMC attempt never succeeds.
    TOVI_LOG_I(kTag, "MMC init failed, trying SD card");
    if(!answered) TOVI_LOG_E(kTag, "SD card init failed");
    return answered;
}

bool tovi_hal_sd_alive(void) {
    Slot& slot = the_slot();
    std::lock_guard guard(slot.lock);
    return slot.alive;
}

bool tovi_hal_sdmmc_get_card_info(ToviHalSdInfo* info) {
    tovi_check(info);
    Slot& slot = the_slot();
    std::lock_guard guard(slot.lock);
    refresh(slot);
    if(!card_answers(slot)) return false;
    *info = slot.card.info;
    return true;
}

bool tovi_hal_sdmmc_read_blocks(uint8_t* buffer,
                                uint32_t block,
                                uint32_t count,
                                uint32_t timeout_ms) {
    (void)timeout_ms;  // the image answers at once
    tovi_check(buffer);
    return transfer_blocks(block, count, [buffer](int fd, size_t done, size_t left, off_t at) {
        return pread(fd, buffer + done, left, at);
    });
}

bool tovi_hal_sdmmc_write_blocks(const uint8_t* buffer,
                                 uint32_t block,
                                 uint32_t count,
                                 uint32_t timeout_ms) {
    (void)timeout_ms;
    tovi_check(buffer);
    return transfer_blocks(block, count, [buffer](int fd, size_t done, size_t left, off_t at) {
        return pwrite(fd, buffer + done, left, at);
    });
}

bool host_sdmmc_set_state(HostSdState state) {
    if(!host_sdmmc_state_name(state)) return false;
    Slot& slot = the_slot();
    std::lock_guard guard(slot.lock);
    refresh(slot);
    if(slot.folder.empty()) return false;
    if(slot.card.state == state) return true;
    slot.card.state = state;
    slot.changes++;
    return description_of(slot.card).write(slot.folder + "/" + kDescriptionName,
                                           kDescriptionComment);
}

HostSdState host_sdmmc_get_state(void) {
    Slot& slot = the_slot();
    std::lock_guard guard(slot.lock);
    refresh(slot);
    return slot.card.state;
}

const char* host_sdmmc_state_name(HostSdState state) {
    return static_cast<size_t>(state) < kStateNames.size() ? kStateNames[state] : nullptr;
}

bool host_sdmmc_state_from_name(const char* name, HostSdState* state) {
    for(size_t index = 0; name && index < kStateNames.size(); index++) {
        if(std::strcmp(name, kStateNames[index]) == 0) {
            *state = static_cast<HostSdState>(index);
            return true;
        }
    }
    return false;
}

bool host_sdmmc_describe(ToviHalSdInfo* info) {
    Slot& slot = the_slot();
    std::lock_guard guard(slot.lock);
    refresh(slot);
    if(slot.folder.empty()) return false;
    *info = slot.card.info;
    return true;
}

}  // extern "C"

namespace host {

std::string sdmmc_card_folder() {
    std::string dir = platform_data_dir();
    return dir.empty() ? dir : dir + "/" + kFolderName;
}

std::string sdmmc_block_image() {
    std::string dir = platform_data_dir();
    return dir.empty() ? dir : dir + "/" + kImageName;
}

}  // namespace host
