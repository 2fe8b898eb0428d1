// The SD/MMC host of the simulated board and its microSD card (see
// host_sdmmc.h for the card's files). The card is an SDHC card: SD version
// 2, 512-byte blocks, high speed. Its description is read when the firmware
// or the world first touches it in a data folder, completed with defaults
// (a random serial number) where keys are missing, and written back. A
// malformed key or line is reset the same way, with a warning that says
// which; so is a damaged partition description of the card's folder.

#include "tovi_hal_sdmmc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include <string_view>
#include <system_error>
#include <vector>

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

// The FAT layer's descriptions of the card's two partitions, in the card's
// folder, and the file systems they may name.
constexpr std::array<const char*, 2> kPartitionDescriptions = {"part1.conf", "part2.conf"};
constexpr std::array<std::string_view, 5> kPartitionFileSystems = {"fat12", "fat16", "fat32",
                                                                   "exfat", "none"};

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

// The description's keys, each with a reader that takes a well-formed value
// into the card and answers false for a malformed one.
struct DescriptionKey {
    const char* key;
    bool (*read)(const std::string& text, Card& card);
};

constexpr DescriptionKey kDescriptionKeys[] = {
    {"state",
     [](const std::string& text, Card& card) {
         std::optional<HostSdState> state = parse_state(text);
         if(state) card.state = *state;
         return state.has_value();
     }},
    {"manufacturer_id",
     [](const std::string& text, Card& card) {
         std::optional<unsigned long> id = parse_number(text, 0xFF);
         if(id) card.info.manufacturer_id = static_cast<uint8_t>(*id);
         return id.has_value();
     }},
    {"oem_id",
     [](const std::string& text, Card& card) {
         if(text.size() != 2) return false;
         std::memcpy(card.info.oem_id, text.c_str(), 3);
         return true;
     }},
    {"product_name",
     [](const std::string& text, Card& card) {
         if(text.empty() || text.size() > 5) return false;
         std::memset(card.info.product_name, 0, sizeof(card.info.product_name));
         std::memcpy(card.info.product_name, text.c_str(), text.size());
         return true;
     }},
    {"revision",
     [](const std::string& text, Card& card) {
         unsigned major = 0, minor = 0;
         int consumed = 0;
         if(std::sscanf(text.c_str(), "%u.%u%n", &major, &minor, &consumed) != 2 ||
            static_cast<size_t>(consumed) != text.size() || major >= 16 || minor >= 16) {
             return false;
         }
         card.info.product_revision_major = static_cast<uint8_t>(major);
         card.info.product_revision_minor = static_cast<uint8_t>(minor);
         return true;
     }},
    {"serial",
     [](const std::string& text, Card& card) {
         std::optional<unsigned long> serial = parse_number(text, UINT32_MAX);
         if(serial) card.info.product_serial_number = static_cast<uint32_t>(*serial);
         return serial.has_value();
     }},
    {"manufactured",
     [](const std::string& text, Card& card) {
         unsigned year = 0, month = 0;
         int consumed = 0;
         if(std::sscanf(text.c_str(), "%4u-%2u%n", &year, &month, &consumed) != 2 ||
            static_cast<size_t>(consumed) != text.size() || year < 2000 || year > 2255 ||
            month < 1 || month > 12) {
             return false;
         }
         card.info.manufacturing_year = static_cast<uint16_t>(year);
         card.info.manufacturing_month = static_cast<uint8_t>(month);
         return true;
     }},
    {"block_count",
     [](const std::string& text, Card& card) {
         std::optional<unsigned long> blocks = parse_number(text, UINT32_MAX);
         if(!blocks || *blocks == 0) return false;
         card.info.logical_block_count = static_cast<uint32_t>(*blocks);
         return true;
     }},
};

std::string bad_line_text(const host::SettingsFile& file) {
    std::optional<size_t> line = file.first_bad_line();
    return line ? "line " + std::to_string(*line) + " is not key=value" : "";
}

// Reads each key of the description into `card`. A missing key keeps its
// default without a word (a person may write only the keys they care about);
// a malformed one keeps it too and is named in `bad`, as is a line that is
// not "key=value". False when anything was missing or malformed: the file is
// then written back whole.
bool read_description(const host::SettingsFile& file, Card& card, std::vector<std::string>& bad) {
    if(std::string line = bad_line_text(file); !line.empty()) bad.push_back(line);
    bool complete = bad.empty();
    for(const DescriptionKey& key : kDescriptionKeys) {
        std::optional<std::string> text = file.get(key.key);
        if(text && key.read(*text, card)) continue;
        if(text)
            bad.push_back(std::string("bad ") + key.key + " " + host::quoted_for_warning(*text));
        complete = false;
    }
    return complete;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for(const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// What is wrong with a partition description of the card folder; empty when
// it is whole. The FAT layer writes all of "fs", "label", "serial" and
// "sectors"; tests and people may leave out the label and the serial.
std::string partition_damage(const host::SettingsFile& file) {
    std::vector<std::string> bad;
    if(std::string line = bad_line_text(file); !line.empty()) bad.push_back(line);
    std::optional<std::string> fs = file.get("fs");
    if(!fs) {
        bad.push_back("no fs");
    } else if(std::find(kPartitionFileSystems.begin(), kPartitionFileSystems.end(), *fs) ==
              kPartitionFileSystems.end()) {
        bad.push_back("bad fs " + host::quoted_for_warning(*fs));
    }
    std::optional<std::string> sectors = file.get("sectors");
    std::optional<unsigned long> count = parse_number(sectors.value_or(""), UINT32_MAX);
    if(!sectors) {
        bad.push_back("no sectors");
    } else if(!count || *count == 0) {
        bad.push_back("bad sectors " + host::quoted_for_warning(*sectors));
    }
    std::optional<std::string> serial = file.get("serial");
    if(serial && !parse_number(*serial, UINT32_MAX)) {
        bad.push_back("bad serial " + host::quoted_for_warning(*serial));
    }
    return joined(bad);
}

// A damaged partition description would keep its area from mounting for
// good (FAT has no size to format it with). Both descriptions go, so that
// the FAT layer lays the card out afresh at its next mount, as a card from
// the factory; the files in the partition folders stay.
void reset_damaged_layout(const std::string& folder) {
    for(const char* name : kPartitionDescriptions) {
        std::string path = folder + "/" + kFolderName + "/" + name;
        std::optional<host::SettingsFile> file = host::SettingsFile::read(path);
        std::string damage = file ? partition_damage(*file) : "";
        if(damage.empty()) continue;
        host::platform_warn(std::string(kFolderName) + "/" + name + ": " + damage +
                            ", the card's layout reset to the factory's");
        std::error_code ignored;
        for(const char* description : kPartitionDescriptions)
            std::filesystem::remove(folder + "/" + kFolderName + "/" + description, ignored);
        return;
    }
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
    std::vector<std::string> bad;
    if(!file || !read_description(*file, card, bad)) {
        if(!bad.empty()) {
            host::platform_warn(std::string(kDescriptionName) + ": " + joined(bad) +
                                ", reset to defaults");
        }
        (void)description_of(card).write(path, kDescriptionComment);
    }
    reset_damaged_layout(folder);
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
