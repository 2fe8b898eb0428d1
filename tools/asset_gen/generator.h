#pragma once

// Renders every asset of the catalog into an output folder: PNG files for
// images, PNG frame strips (frames stacked top to bottom) for animations,
// WAV files for sounds, plus manifest.txt and contact_sheet.png.

#include <filesystem>
#include <string>
#include <vector>

#include "catalog.h"

namespace asset_gen {

// How the converters should store the picture on the card.
enum class PixelFormat { Rgb888, Argb8888, L8 };

struct GeneratedAsset {
    std::string card_path;
    AssetKind kind;
    std::string file;  // relative to the output folder
    int width = 0;
    int height = 0;
    int frames = 0;
    int fps = 0;
    PixelFormat format = PixelFormat::Rgb888;
};

const char* format_name(PixelFormat format);
const char* kind_name(AssetKind kind);
// One manifest line (without the newline).
std::string manifest_line(const GeneratedAsset& asset);

// sources: the assets/ folder with the pixel maps. Returns false with a
// message when a source is missing or malformed or a file cannot be written.
bool generate_assets(const std::filesystem::path& sources,
                     const std::filesystem::path& out,
                     std::vector<GeneratedAsset>* generated,
                     std::string* error);

}  // namespace asset_gen
