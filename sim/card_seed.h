#pragma once

// The card's default content: the asset files the firmware expects under
// "/ext", built with the simulator into a folder that mirrors the card's
// ext area. A fresh card gets it before the firmware first starts; the
// `card-seed` control lays it again on demand. Seeding writes only the
// files of the content (replacing those of the same path) and never removes
// anything: the user's data stays. The Lottie animations that tools/setup.sh
// fetched (.deps/lottie) go to the Lottie player's assets when present.

#include <cstddef>
#include <filesystem>
#include <string>

namespace sim {

// The content built with this simulator, unless another folder was set.
std::filesystem::path card_content_folder();
void card_content_set_folder(const std::filesystem::path& folder);

// The card's ext area inside a card folder (see host::sdmmc_card_folder).
std::filesystem::path card_ext_area(const std::filesystem::path& card_folder);

// Copies every regular file below `content` to the same relative path below
// `ext_area`, making folders as needed. False with the reason in `error`
// (nothing is rolled back); `copied` counts the files written.
bool card_seed(const std::filesystem::path& content,
               const std::filesystem::path& ext_area,
               size_t& copied,
               std::string& error);

// Before the firmware starts: seeds the card of `data_folder` when it has
// never been made (no card folder yet). Problems go to standard error; the
// simulator runs on with an empty card.
void card_seed_if_fresh(const std::filesystem::path& data_folder);

}  // namespace sim
