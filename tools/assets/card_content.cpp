/*
 * Builds the card's /ext content from a manifest and also copies a tree of ready-made files. Each
 * manifest line gives a card path, a kind (image, anim or sound), a source file relative to the
 * manifest's directory, and fps, size, format and frame count fields. The source is converted in
 * memory and written under the output directory, at the card path with "/ext/" removed. The first
 * failing line stops the build, and its error is prefixed with the manifest name and line number.
 */
#include "card_content.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "anim_file.h"
#include "bin_image.h"
#include "picture.h"
#include "sound_file.h"

namespace orvo::assets {

namespace {

namespace fs = std::filesystem;

// The seven manifest fields as raw text; fields that a kind does not use must still be present.
struct Line {
    std::string card_path, kind, file, fps, size, format, frames;
};

// Only 1 to 9 decimal digits are accepted, so the value fits in uint32_t and stoul cannot throw.
// Signs, spaces and empty text give nothing.
std::optional<uint32_t> number(const std::string& text) {
    if(text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<uint32_t>(std::stoul(text));
}

// "/ext/a/b.bin" to "a/b.bin"; nothing for a path outside the area or one
// that climbs out of it.
std::optional<fs::path> area_relative(const std::string& card_path) {
    const std::string prefix = "/ext/";
    // rfind at position 0 tests for the prefix, and the bare prefix "/ext/" names no file, so it
    // is refused.
    if(card_path.rfind(prefix, 0) != 0 || card_path.size() == prefix.size()) return std::nullopt;
    const fs::path relative = card_path.substr(prefix.size());
    for(const fs::path& part : relative) {
        // Any "." or ".." component is refused, and so is the empty component that a trailing
        // slash produces.
        if(part == ".." || part == "." || part.empty()) return std::nullopt;
    }
    return relative;
}

bool convert_image(const Line& line,
                   const fs::path& source,
                   std::vector<uint8_t>* out,
                   std::string* error) {
    std::vector<uint8_t> png;
    Picture picture;
    if(!file_read(source.string(), &png, error) || !png_decode(png, &picture, error)) return false;
    const std::optional<BinFormat> format = bin_format_from_name(line.format);
    if(!format) {
        *error = "unknown image format " + line.format;
        return false;
    }
    return bin_encode(picture, *format, out, error);
}

bool convert_anim(const Line& line,
                  const fs::path& source,
                  std::vector<uint8_t>* out,
                  std::string* error) {
    // The size is split at its first 'x', so "32x16" gives 32 and 16. Without an 'x' the height is
    // missing and the line fails.
    const size_t x = line.size.find('x');
    const std::optional<uint32_t> width = number(line.size.substr(0, x));
    const std::optional<uint32_t> height =
        x == std::string::npos ? std::nullopt : number(line.size.substr(x + 1));
    const std::optional<uint32_t> fps = number(line.fps);
    const std::optional<uint32_t> frames = number(line.frames);
    if(!width || !height || !fps || !frames) {
        *error = "needs a frame size WxH, an fps and a frame count";
        return false;
    }
    // Only the two formats that anim_encode can write are accepted.
    if(line.format != "rgb888" && line.format != "l8") {
        *error = "unknown animation format " + line.format;
        return false;
    }
    std::vector<uint8_t> png;
    Picture strip;
    std::vector<Picture> pictures;
    if(!file_read(source.string(), &png, error) || !png_decode(png, &strip, error) ||
       !strip_split(strip, *width, *height, &pictures, error))
        return false;
    // The manifest's frame count must match the number of frames the strip holds.
    if(pictures.size() != *frames) {
        *error =
            "the strip holds " + std::to_string(pictures.size()) + " frames, not " + line.frames;
        return false;
    }
    return anim_encode(pictures, *fps, line.format == "l8" ? AnimFormat::L8 : AnimFormat::RGB888,
                       out, error);
}

bool convert_sound(const fs::path& source, std::vector<uint8_t>* out, std::string* error) {
    std::vector<uint8_t> wav;
    return file_read(source.string(), &wav, error) && wav_to_snd(wav, out, error);
}

bool build_line(const Line& line, const fs::path& base, const fs::path& out, std::string* error) {
    const std::optional<fs::path> relative = area_relative(line.card_path);
    if(!relative) {
        *error = "not a path of the card's /ext area";
        return false;
    }
    // Sources resolve against the directory that card_content_build passes in, the manifest's own.
    const fs::path source = base / line.file;
    std::vector<uint8_t> bytes;
    bool converted = false;
    if(line.kind == "image")
        converted = convert_image(line, source, &bytes, error);
    else if(line.kind == "anim")
        converted = convert_anim(line, source, &bytes, error);
    else if(line.kind == "sound")
        converted = convert_sound(source, &bytes, error);
    else
        *error = "unknown kind " + line.kind;
    // An unknown kind also arrives here, with its message already set.
    if(!converted) return false;
    // The target is written only after conversion succeeds, so a line that fails to convert writes
    // nothing.
    const fs::path target = out / *relative;
    std::error_code failure;
    fs::create_directories(target.parent_path(), failure);
    if(failure) {
        *error = failure.message();
        return false;
    }
    return file_write(target.string(), bytes, error);
}

}  // namespace

bool card_content_build(const fs::path& manifest,
                        const fs::path& out,
                        size_t* written,
                        std::string* error) {
    *written = 0;
    std::ifstream in(manifest);
    if(!in) {
        *error = "cannot read " + manifest.string();
        return false;
    }
    std::string text;
    // Lines count from 1, including skipped ones, so errors name the true manifest line. A line of
    // only spaces is not skipped here, so it fails the field check below.
    for(size_t number_of_line = 1; std::getline(in, text); number_of_line++) {
        if(text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        Line line;
        std::string extra;
        // Exactly seven fields are required: fewer make the extraction fail, and a successful read
        // of an eighth means extra text.
        if(!(fields >> line.card_path >> line.kind >> line.file >> line.fps >> line.size >>
             line.format >> line.frames) ||
           (fields >> extra)) {
            *error =
                manifest.string() + ":" + std::to_string(number_of_line) + ": needs seven fields";
            return false;
        }
        // build_line's message is prefixed with the manifest name, the line number and the card
        // path.
        if(!build_line(line, manifest.parent_path(), out, error)) {
            *error = manifest.string() + ":" + std::to_string(number_of_line) + ": " +
                     line.card_path + ": " + *error;
            return false;
        }
        (*written)++;
    }
    return true;
}

// Copies every regular file under files to the same relative path under out, overwriting existing
// files. Other entries, such as directories, are skipped, and written counts the files copied.
bool card_content_copy_files(const fs::path& files,
                             const fs::path& out,
                             size_t* written,
                             std::string* error) {
    *written = 0;
    std::error_code failure;
    fs::recursive_directory_iterator walk(files, failure);
    // One error_code collects failures from iteration, the file-type test, path computation,
    // directory creation and copying. The first failure ends the walk and is reported with the
    // tree's path.
    for(; !failure && walk != fs::recursive_directory_iterator(); walk.increment(failure)) {
        if(!walk->is_regular_file(failure)) continue;
        const fs::path target = out / fs::relative(walk->path(), files, failure);
        if(failure) break;
        fs::create_directories(target.parent_path(), failure);
        if(failure) break;
        fs::copy_file(walk->path(), target, fs::copy_options::overwrite_existing, failure);
        if(failure) break;
        (*written)++;
    }
    if(failure) {
        *error = files.string() + ": " + failure.message();
        return false;
    }
    return true;
}

}  // namespace orvo::assets
