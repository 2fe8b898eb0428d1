// Controls of the microSD slot: look at the card, pull it, put it back,
// break it.

#include <cstdio>
#include <optional>
#include <string>

#include "control.h"
#include "controls.h"
#include "host_sdmmc.h"
#include "host_volume.h"

namespace sim {
namespace {

// Gives a fixed message when the host has no data folder. Text longer than the 512-byte buffer is
// cut by snprintf.
std::string describe_card() {
    ToviHalSdInfo info{};
    if(!host_sdmmc_describe(&info)) return "no data folder: the slot is empty\n";
    char text[512];
    // Computed in double so that count times size cannot overflow: 15523840 blocks of 512 bytes is
    // about 7.4 GiB.
    double gib = static_cast<double>(info.logical_block_count) * info.logical_block_size /
                 (1024.0 * 1024.0 * 1024.0);
    snprintf(text, sizeof(text),
             "state: %s\n"
             "capacity: %.1f GiB (%lu blocks of %lu bytes)\n"
             "manufacturer: 0x%02x, oem: %s, product: %s, revision: %u.%u\n"
             "serial: 0x%08lx, manufactured: %04u-%02u\n"
             "files: %s\n",
             host_sdmmc_state_name(host_sdmmc_get_state()), gib,
             static_cast<unsigned long>(info.logical_block_count),
             static_cast<unsigned long>(info.logical_block_size), info.manufacturer_id, info.oem_id,
             info.product_name, info.product_revision_major, info.product_revision_minor,
             static_cast<unsigned long>(info.product_serial_number), info.manufacturing_year,
             info.manufacturing_month, host::sdmmc_card_folder().c_str());
    return text;
}

// Takes the file system off one area: the card still answers, the area
// has its place in the partition table, but holds no volume.
bool damage_area(const std::string& area, std::string& out) {
    // "backup" is partition 1, "main" is partition 2, and any other word is 0, which selects the
    // usage text.
    const int partition = area == "backup" ? 1 : area == "main" ? 2 : 0;
    if(partition == 0) {
        out = "usage: sd damage <backup|main>";
        return false;
    }
    // Nothing is returned when the partition has not been described yet.
    std::optional<hostfs::Partition> description = hostfs::read_partition(partition);
    if(!description) {
        out = "the card has no such area yet";
        return false;
    }
    // Only the file-system field changes, so the area keeps its place and size in the table.
    description->fs = "none";
    if(!hostfs::write_partition(partition, *description)) {
        out = "the area's description cannot be written";
        return false;
    }
    out = "the firmware notices at its next card start-up\n";
    return true;
}

bool sd_control(const ControlArgs& args, std::string& out) {
    // Checked before the single-argument state path because it takes three arguments.
    if(args.size() == 3 && args[1] == "damage") return damage_area(args[2], out);
    if(args.size() == 1) {
        // Succeeds even when the slot is empty; the description then says so.
        out = describe_card();
        return true;
    }
    HostSdState state;
    // State words are parsed by host_sdmmc_state_from_name; any other word or count gets the usage
    // text.
    if(args.size() != 2 || !host_sdmmc_state_from_name(args[1].c_str(), &state)) {
        out = "usage: sd [present|absent|unreadable | damage <backup|main>]";
        return false;
    }
    if(!host_sdmmc_set_state(state)) {
        out = "the card's description cannot be written";
        return false;
    }
    // The change lands in the card's description; the running firmware sees it only when it next
    // starts the card.
    out = "the firmware notices at its next card start-up\n";
    return true;
}

}  // namespace

void register_sd_controls() {
    control_register({"sd", "[present|absent|unreadable | damage <backup|main>]",
                      "show the SD card, or insert, pull or break it, or take the file system off "
                      "one of its areas",
                      sd_control});
}

}  // namespace sim
