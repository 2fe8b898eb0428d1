#pragma once

// The card's default content, built from the asset generator's manifest:
// each line's rendered source (PNG, PNG frame strip or WAV) converted into
// the firmware's format and written below a folder that mirrors the card's
// "/ext" area.
//
// Manifest lines: card_path kind file fps size format frames, with "-" for
// a field that does not apply and "#" starting a comment line; `file` is
// relative to the manifest's folder.

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvo::assets {

bool card_content_build(const std::filesystem::path& manifest,
                        const std::filesystem::path& out,
                        size_t* written,
                        std::string* error);

// Copies every file below `files` (a tree that mirrors the card's /ext
// area, for content kept as it is, like the web server's pages) into `out`.
bool card_content_copy_files(const std::filesystem::path& files,
                             const std::filesystem::path& out,
                             size_t* written,
                             std::string* error);

}  // namespace orvo::assets
