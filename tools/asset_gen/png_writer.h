#pragma once

// PNG files through libspng, byte for byte the same on every run.

#include <filesystem>

#include "canvas.h"

namespace asset_gen {

enum class PngColor { Gray, Rgb, Rgba };

bool write_png(const std::filesystem::path& path, const Canvas& canvas, PngColor color);

}  // namespace asset_gen
