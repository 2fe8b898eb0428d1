/*
 * Keeps the simulated card's partitions as folders, each with a "partN.conf" description read and
 * written through SettingsFile, and builds the two-partition factory layout when neither
 * description exists. The entry helpers give the FAT layer its name rules on the host: a lookup
 * that ignores case through same_name, and listings with symbolic links left out. used_bytes
 * charges whole clusters per file and folder, so a volume fills up the way FAT does.
 */
#include "host_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "fat_name.h"
#include "host_sdmmc.h"
#include "host_settings_file.h"

namespace hostfs {

namespace {

constexpr const char* kComment =
    "A partition of the simulated microSD card; its files are in the "
    "folder of the same name.";
// The backup partition of a factory card, in sectors (256 MiB).
constexpr uint32_t kFactoryFirstPartition = 0x80000;
// Subtracted from the card's size, together with the backup partition, to give the main
// partition's sectors.
constexpr uint32_t kFirstSector = 2048;

std::string description_path(int partition) {
    return card_folder() + "/part" + std::to_string(partition) + ".conf";
}

// Base 0 reads back the "0x%08x" serial and the decimal size alike; a missing or empty value,
// trailing characters or anything above UINT32_MAX all give 0.
uint32_t parse_u32(const std::optional<std::string>& text) {
    if(!text || text->empty()) return 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text->c_str(), &end, 0);
    return (*end || value > UINT32_MAX) ? 0 : static_cast<uint32_t>(value);
}

// Runs `visit` for each entry of `dirfd` (not ".", ".."); stops when it
// returns true.
template <typename Visit>
bool for_each_entry(int dirfd, Visit visit) {
    // Reopening "." gives closedir a descriptor of its own to close, so the caller's dirfd stays
    // open and is not moved by the listing.
    int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if(fd < 0) return false;
    ::DIR* dir = fdopendir(fd);
    if(!dir) {
        close(fd);
        return false;
    }
    while(dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if(name == "." || name == "..") continue;
        // The result tells only whether the folder could be opened, not whether `visit` stopped
        // the walk.
        if(visit(name)) break;
    }
    closedir(dir);
    return true;
}

}  // namespace

std::string card_folder() {
    return host::sdmmc_card_folder();
}

std::string partition_folder(int partition) {
    return card_folder() + "/part" + std::to_string(partition);
}

std::optional<Partition> read_partition(int partition) {
    // A missing description means no partition; keys missing from the file take the defaults.
    std::optional<host::SettingsFile> file = host::SettingsFile::read(description_path(partition));
    if(!file) return std::nullopt;
    Partition description;
    description.fs = file->get("fs").value_or("none");
    description.label = file->get("label").value_or("");
    description.serial = parse_u32(file->get("serial"));
    description.sectors = parse_u32(file->get("sectors"));
    return description;
}

bool write_partition(int partition, const Partition& description) {
    host::SettingsFile file;
    file.set("fs", description.fs);
    file.set("label", description.label);
    char serial[16];
    std::snprintf(serial, sizeof(serial), "0x%08x", description.serial);
    file.set("serial", serial);
    file.set("sectors", std::to_string(description.sectors));
    return file.write(description_path(partition), kComment);
}

void ensure_layout(uint32_t card_sectors) {
    // Nothing happens without a card folder or when either description already exists, so a layout
    // is never overwritten.
    if(card_folder().empty() || read_partition(1) || read_partition(2)) return;
    // The main partition needs at least one sector: a card of 0x80800 sectors gets no layout,
    // while 0x80801 gets a main partition of 1 sector.
    if(card_sectors <= kFirstSector + kFactoryFirstPartition) return;
    std::random_device random;
    Partition backup{"exfat", "", random(), kFactoryFirstPartition};
    Partition main{"exfat", "", random(), card_sectors - kFirstSector - kFactoryFirstPartition};
    std::error_code ignored;
    // Failures are not reported here; a partition that could not be made just reads back as
    // missing later.
    std::filesystem::create_directories(partition_folder(1), ignored);
    std::filesystem::create_directories(partition_folder(2), ignored);
    write_partition(1, backup);
    write_partition(2, main);
}

std::optional<Entry> find_entry(int dirfd, const std::string& name) {
    Entry found;
    // A name that matches exactly is found with one call, without reading the folder. If that
    // exact match is a symbolic link, no other entry is tried.
    if(fstatat(dirfd, name.c_str(), &found.status, AT_SYMLINK_NOFOLLOW) == 0) {
        if(S_ISLNK(found.status.st_mode)) return std::nullopt;
        found.name = name;
        return found;
    }
    bool matched = false;
    // The first entry in readdir order that matches ignoring case, and is not a link, wins.
    for_each_entry(dirfd, [&](const std::string& entry) {
        if(!same_name(entry, name)) return false;
        if(fstatat(dirfd, entry.c_str(), &found.status, AT_SYMLINK_NOFOLLOW) != 0 ||
           S_ISLNK(found.status.st_mode)) {
            return false;
        }
        found.name = entry;
        matched = true;
        return true;
    });
    if(!matched) return std::nullopt;
    return found;
}

bool list_entries(int dirfd, std::vector<Entry>& entries) {
    // Entries are appended to what `entries` already holds. Any entry that fstatat cannot read is
    // left out.
    bool listed = for_each_entry(dirfd, [&](const std::string& name) {
        Entry entry{name, {}};
        if(fstatat(dirfd, name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISLNK(entry.status.st_mode)) {
            entries.push_back(std::move(entry));
        }
        return false;
    });
    // Byte order, so "B" sorts before "a".
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return listed;
}

uint64_t used_bytes(const std::string& folder, uint64_t cluster_bytes) {
    uint64_t used = 0;
    std::error_code error;
    // With 32768-byte clusters, a 1-byte file counts 32768 and an empty file counts 0.
    auto round_up = [cluster_bytes](uint64_t size) {
        return (size + cluster_bytes - 1) / cluster_bytes * cluster_bytes;
    };
    // An error ends the walk, and the bytes counted up to that point are returned.
    for(std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
        it.increment(error)) {
        std::error_code ignored;
        if(it->is_symlink(ignored)) continue;
        if(it->is_directory(ignored)) {
            used += cluster_bytes;
        } else if(it->is_regular_file(ignored)) {
            used += round_up(it->file_size(ignored));
        }
    }
    return used;
}

bool recreate_folder(const std::string& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if(error) return false;
    return std::filesystem::create_directories(folder, error) && !error;
}

bool remove_folder(const std::string& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return !error;
}

}  // namespace hostfs
