#pragma once

// The host side of the FAT layer (ff.cpp): the card folder's layout and the
// plain file-system work that needs host headers. Kept apart because the
// FatFs names (DIR) clash with the host's.
//
// Layout inside the card folder: partition N (1 or 2) is the folder "partN"
// with its description "partN.conf" (fs type, label, serial, size in
// sectors). A card folder with neither description is a card as it comes
// from the factory: both partitions get made, formatted, at first mount.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostfs {

struct Partition {
    std::string fs = "none";  // "fat16", "fat32", "exfat" or "none"
    std::string label;
    uint32_t serial = 0;
    uint32_t sectors = 0;
};

struct Entry {
    std::string name;
    struct stat status;
};

// The card folder, empty without a data folder.
std::string card_folder();
std::string partition_folder(int partition);
std::optional<Partition> read_partition(int partition);
bool write_partition(int partition, const Partition& description);

// Makes the factory layout when the card has none. `card_sectors` is the
// card's size.
void ensure_layout(uint32_t card_sectors);

// The entry of `dirfd` whose name equals `name` ignoring case as FAT does
// (an exact match first); symbolic links are never found.
std::optional<Entry> find_entry(int dirfd, const std::string& name);
// Every entry but ".", ".." and symbolic links, sorted by name.
bool list_entries(int dirfd, std::vector<Entry>& entries);
// Bytes in use below `folder`, each file and folder rounded up to whole
// clusters of `cluster_bytes`.
uint64_t used_bytes(const std::string& folder, uint64_t cluster_bytes);
// Removes `folder` with everything in it, and makes it again empty.
bool recreate_folder(const std::string& folder);
bool remove_folder(const std::string& folder);

}  // namespace hostfs
