#pragma once

// Text pixel maps, the source of the still images: the first line is the
// palette legend, "palette" followed by entries CHAR=AARRGGBB separated by
// spaces; every further line is one pixel row, one character per pixel.
//
//   palette .=00000000 #=ffffffff r=ffe02020
//   .##.
//   #rr#

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "canvas.h"

namespace asset_gen {

std::optional<Canvas> parse_pixel_map(std::string_view text, std::string* error);
std::optional<Canvas> load_pixel_map(const std::filesystem::path& path, std::string* error);

}  // namespace asset_gen
