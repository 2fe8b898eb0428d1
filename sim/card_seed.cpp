/*
 * Keeps the folder of default card content and copies it into a card's "part2" ext area.
 * card_content_set_folder can replace the built-in content path before seeding. card_seed walks
 * the content recursively and copies each regular file, overwriting files at the same path.
 * card_seed_if_fresh runs it only when the card folder does not exist yet. The card-seed control
 * runs it for the card currently in the slot. Both callers pass through the same
 * card_content_folder and card_ext_area pair.
 */
#include "card_seed.h"

#include <cstdio>
#include <system_error>

#include "control.h"
#include "controls.h"
#include "host_sdmmc.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

fs::path& content_folder() {
    // A function-local static, made on first use, so that card_content_set_folder changes what
    // every later seed reads.
    static fs::path folder = ORVOBAR_CARD_CONTENT;
    return folder;
}

}  // namespace

fs::path card_content_folder() {
    return content_folder();
}

void card_content_set_folder(const fs::path& folder) {
    content_folder() = folder;
}

fs::path card_ext_area(const fs::path& card_folder) {
    return card_folder / "part2";
}

bool card_seed(const fs::path& content,
               const fs::path& ext_area,
               size_t& copied,
               std::string& error) {
    copied = 0;
    std::error_code failure;
    if(!fs::is_directory(content, failure)) {
        error = "no card content at " + content.string() + " (build the card_content target)";
        return false;
    }
    fs::recursive_directory_iterator walk(content, failure);
    // One error_code carries any failure out of the loop, including a failed increment. The first
    // failure ends the walk and is reported below, and files copied before it stay.
    for(; !failure && walk != fs::recursive_directory_iterator(); walk.increment(failure)) {
        if(!walk->is_regular_file(failure)) continue;
        const fs::path target = ext_area / fs::relative(walk->path(), content, failure);
        if(failure) break;
        fs::create_directories(target.parent_path(), failure);
        if(failure) break;
        fs::copy_file(walk->path(), target, fs::copy_options::overwrite_existing, failure);
        if(failure) break;
        copied++;
    }
    if(failure) {
        error = "seeding " + ext_area.string() + ": " + failure.message();
        return false;
    }
    return true;
}

void card_seed_if_fresh(const fs::path& data_folder) {
    const fs::path card = data_folder / "sdcard";
    std::error_code failure;
    // If the existence check itself fails, seeding is skipped too, so a card folder that cannot be
    // inspected is never written.
    if(fs::exists(card, failure) || failure) return;
    size_t copied = 0;
    std::string error;
    if(!card_seed(card_content_folder(), card_ext_area(card), copied, error))
        fprintf(stderr, "orvobar-sim: the new card stays empty: %s\n", error.c_str());
}

namespace {

bool card_seed_control(const ControlArgs& args, std::string& out) {
    if(args.size() != 1) {
        out = "card-seed takes no arguments";
        return false;
    }
    const std::string card = host::sdmmc_card_folder();
    // An empty folder name means no card is in the slot, so there is nothing to seed.
    if(card.empty()) {
        out = "no data folder: the slot is empty";
        return false;
    }
    size_t copied = 0;
    std::string error;
    if(!card_seed(card_content_folder(), card_ext_area(card), copied, error)) {
        out = error;
        return false;
    }
    out = "seeded " + std::to_string(copied) + " files\n";
    return true;
}

}  // namespace

void register_card_controls() {
    control_register({"card-seed", "",
                      "lay the default assets on the card again (other files stay)",
                      card_seed_control});
}

}  // namespace sim
