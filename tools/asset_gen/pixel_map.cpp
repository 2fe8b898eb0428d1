/*
 * Parses text pixel maps: a first line "palette" followed by entries of the form key=AARRGGBB,
 * then one line per row with one palette key per pixel. parse_pixel_map returns the canvas, or
 * nullopt with a message in *error; load_pixel_map reads the whole file and prefixes any message
 * with the path.
 */
#include "pixel_map.h"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace asset_gen {
namespace {

// Empty parts are dropped, so "a  b\n" gives {"a", "b"}; blank lines and repeated spaces are
// skipped, not reported.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while(!text.empty()) {
        size_t end = text.find(separator);
        std::string_view part = text.substr(0, end);
        if(!part.empty()) parts.push_back(part);
        if(end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

}  // namespace

std::optional<Canvas> parse_pixel_map(std::string_view text, std::string* error) {
    std::vector<std::string_view> lines = split(text, '\n');
    for(std::string_view& line : lines) {
        // Strips the '\r' of CRLF line ends so rows keep their true width.
        if(!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    if(lines.size() < 2) {
        *error = "a palette line and at least one row are needed";
        return std::nullopt;
    }
    std::vector<std::string_view> legend = split(lines[0], ' ');
    if(legend.empty() || legend[0] != "palette") {
        *error = "the first line must start with \"palette\"";
        return std::nullopt;
    }
    // Indexed by the key's byte value; a key given twice keeps its last colour.
    std::array<std::optional<Rgba>, 256> palette;
    for(size_t i = 1; i < legend.size(); ++i) {
        std::string_view entry = legend[i];
        uint32_t argb = 0;
        // Each entry is exactly ten characters: a key, '=' and eight hex digits in ARGB order, so
        // "r=FFFF0000" gives opaque {255, 0, 0, 255}.
        if(entry.size() != 10 || entry[1] != '=' ||
           std::from_chars(entry.data() + 2, entry.data() + 10, argb, 16).ptr !=
               entry.data() + 10) {
            *error = "bad palette entry \"" + std::string(entry) + "\"";
            return std::nullopt;
        }
        palette[static_cast<unsigned char>(entry[0])] =
            Rgba{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                 static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
    }
    // The first row sets the width, and each later row must match it; the height is the number of
    // lines after the palette.
    int width = static_cast<int>(lines[1].size());
    int height = static_cast<int>(lines.size()) - 1;
    Canvas canvas(width, height);
    for(int y = 0; y < height; ++y) {
        std::string_view row = lines[y + 1];
        if(static_cast<int>(row.size()) != width) {
            *error = "row " + std::to_string(y) + " is " + std::to_string(row.size()) +
                     " pixels wide, the first is " + std::to_string(width);
            return std::nullopt;
        }
        for(int x = 0; x < width; ++x) {
            const std::optional<Rgba>& colour = palette[static_cast<unsigned char>(row[x])];
            if(!colour) {
                *error = std::string("character '") + row[x] + "' is not in the palette";
                return std::nullopt;
            }
            canvas.set(x, y, *colour);
        }
    }
    return canvas;
}

std::optional<Canvas> load_pixel_map(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if(!in) {
        *error = "cannot read " + path.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::optional<Canvas> canvas = parse_pixel_map(text.str(), error);
    if(!canvas) *error = path.string() + ": " + *error;
    return canvas;
}

}  // namespace asset_gen
