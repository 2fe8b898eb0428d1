/*
 * Drives generation. For each catalog entry, in order, it writes one output file, checks the size
 * in the name against what was produced, and collects a GeneratedAsset and a contact-sheet item.
 * Images come from text pixel maps and get a pixel format chosen from their content and display.
 * Animations are rendered frame by frame into one tall strip, and sounds are synthesised into WAV.
 * Only when every entry succeeds are the manifest and contact sheet written; the first failure
 * stops the run with its message in *error.
 */
#include "generator.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "contact_sheet.h"
#include "pixel_map.h"
#include "png_writer.h"
#include "wav_writer.h"

namespace asset_gen {
namespace {

namespace fs = std::filesystem;

constexpr int kSheetFrames = 6;

// Returns true when every pixel has equal channels, and for an empty canvas.
bool is_gray(const Canvas& canvas) {
    for(const Rgba& p : canvas.pixels()) {
        if(p.r != p.g || p.g != p.b) return false;
    }
    return true;
}

bool has_transparency(const Canvas& canvas) {
    for(const Rgba& p : canvas.pixels()) {
        if(p.a != 255) return true;
    }
    return false;
}

std::string size_text(int w, int h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// create_directories also succeeds when the folder already exists, so only a real failure fills
// *error.
bool make_parent(const fs::path& file, std::string* error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if(ec) *error = "cannot create " + file.parent_path().string() + ": " + ec.message();
    return !ec;
}

// Frames shown on the contact sheet: evenly spread, first and last included.
std::vector<int> sheet_frames(int count) {
    std::vector<int> picks;
    int n = std::min(count, kSheetFrames);
    for(int i = 0; i < n; ++i)
        picks.push_back(n == 1 ? 0 : i * (count - 1) / (n - 1));
    return picks;
}

std::optional<GeneratedAsset> make_image(const CatalogEntry& entry,
                                         const fs::path& sources,
                                         const fs::path& out,
                                         SheetItem* sheet,
                                         std::string* error) {
    std::string stem = card_stem(entry.card_path);
    std::optional<Canvas> canvas = load_pixel_map(sources / (stem + ".txt"), error);
    if(!canvas) return std::nullopt;
    auto size = size_from_name(entry.card_path);
    // Rejects a pixel map whose size disagrees with the size in its card name, including names
    // that carry no size.
    if(!size || size->first != canvas->width() || size->second != canvas->height()) {
        *error = stem + ": the pixel map is " + size_text(canvas->width(), canvas->height()) +
                 ", its name says otherwise";
        return std::nullopt;
    }
    bool gray = is_gray(*canvas);
    if(entry.display == Display::Back && !gray) {
        *error = stem + ": back display images are gray";
        return std::nullopt;
    }
    GeneratedAsset asset{entry.card_path,
                         AssetKind::Image,
                         stem + ".png",
                         canvas->width(),
                         canvas->height(),
                         1,
                         0,
                         PixelFormat::Rgb888};
    // Transparency decides first, so a gray back-display image with any non-opaque pixel is stored
    // as Argb8888; L8 is used only for opaque back-display images.
    PngColor png = PngColor::Rgb;
    if(has_transparency(*canvas)) {
        asset.format = PixelFormat::Argb8888;
        png = PngColor::Rgba;
    } else if(entry.display == Display::Back) {
        asset.format = PixelFormat::L8;
        png = PngColor::Gray;
    }
    fs::path file = out / asset.file;
    if(!make_parent(file, error)) return std::nullopt;
    if(!write_png(file, *canvas, png)) {
        *error = "cannot write " + file.string();
        return std::nullopt;
    }
    // The canvas is moved into the sheet only after its PNG is written, since the asset still
    // needs it up to then.
    sheet->frames.push_back(std::move(*canvas));
    return asset;
}

std::optional<GeneratedAsset> make_anim(const CatalogEntry& entry,
                                        const fs::path& out,
                                        SheetItem* sheet,
                                        std::string* error) {
    std::string stem = card_stem(entry.card_path);
    // The catalog's lambda runs here, so nothing is rendered for an animation until its turn
    // comes.
    AnimSource source = entry.anim();
    auto size = size_from_name(entry.card_path);
    if(!size || size->first != source.width || size->second != source.height) {
        *error = stem + ": the animation is " + size_text(source.width, source.height) +
                 ", its name says otherwise";
        return std::nullopt;
    }
    // Frame i occupies rows i*height to (i+1)*height-1 of the strip; paste clips any frame
    // rendered at a different size.
    Canvas strip(source.width, source.height * source.frames);
    std::vector<int> picks = sheet_frames(source.frames);
    for(int i = 0; i < source.frames; ++i) {
        Canvas frame = source.render(i);
        strip.paste(frame, 0, i * source.height);
        // Only the frames chosen by sheet_frames are kept for the contact sheet, each with its
        // frame number.
        if(std::find(picks.begin(), picks.end(), i) != picks.end()) {
            sheet->frames.push_back(std::move(frame));
            sheet->frame_numbers.push_back(i);
        }
    }
    // Every animation is recorded at kFps.
    GeneratedAsset asset{entry.card_path, AssetKind::Anim, stem + ".png", source.width,
                         source.height,   source.frames,   kFps,          PixelFormat::Rgb888};
    fs::path file = out / asset.file;
    if(!make_parent(file, error)) return std::nullopt;
    if(!write_png(file, strip, PngColor::Rgb)) {
        *error = "cannot write " + file.string();
        return std::nullopt;
    }
    return asset;
}

std::optional<GeneratedAsset> make_sound(const CatalogEntry& entry,
                                         const fs::path& out,
                                         std::string* error) {
    // Sounds keep width, height, frames and fps at zero; manifest_line writes '-' for those
    // fields.
    GeneratedAsset asset{entry.card_path, AssetKind::Sound, card_stem(entry.card_path) + ".wav"};
    fs::path file = out / asset.file;
    if(!make_parent(file, error)) return std::nullopt;
    if(!write_wav(file, synth_sound(entry.sound))) {
        *error = "cannot write " + file.string();
        return std::nullopt;
    }
    return asset;
}

}  // namespace

const char* format_name(PixelFormat format) {
    switch(format) {
    case PixelFormat::Rgb888:
        return "rgb888";
    case PixelFormat::Argb8888:
        return "argb8888";
    case PixelFormat::L8:
        return "l8";
    }
    return "?";
}

const char* kind_name(AssetKind kind) {
    switch(kind) {
    case AssetKind::Image:
        return "image";
    case AssetKind::Anim:
        return "anim";
    case AssetKind::Sound:
        return "sound";
    }
    return "?";
}

// An image line reads "<card_path> image orvo/images/timer_8x8.png - 8x8 rgb888 1", an animation
// line gives fps, size, format and frame count, and '-' fills the fields that do not apply,
// matching the header in generate_assets.
std::string manifest_line(const GeneratedAsset& asset) {
    std::string line = asset.card_path + " " + kind_name(asset.kind) + " " + asset.file;
    switch(asset.kind) {
    case AssetKind::Image:
        line +=
            " - " + size_text(asset.width, asset.height) + " " + format_name(asset.format) + " 1";
        break;
    case AssetKind::Anim:
        line += " " + std::to_string(asset.fps) + " " + size_text(asset.width, asset.height) + " " +
                format_name(asset.format) + " " + std::to_string(asset.frames);
        break;
    case AssetKind::Sound:
        line += " - - s16le -";
        break;
    }
    return line;
}

bool generate_assets(const fs::path& sources,
                     const fs::path& out,
                     std::vector<GeneratedAsset>* generated,
                     std::string* error) {
    std::error_code ec;
    fs::create_directories(out, ec);
    if(ec) {
        *error = "cannot create " + out.string() + ": " + ec.message();
        return false;
    }
    std::vector<SheetItem> sheet;
    generated->clear();
    for(const CatalogEntry& entry : asset_catalog()) {
        SheetItem item{card_stem(entry.card_path), {}, {}};
        std::optional<GeneratedAsset> asset;
        switch(entry.kind) {
        case AssetKind::Image:
            asset = make_image(entry, sources, out, &item, error);
            break;
        case AssetKind::Anim:
            asset = make_anim(entry, out, &item, error);
            break;
        case AssetKind::Sound:
            asset = make_sound(entry, out, error);
            break;
        }
        // Stops at the first failing entry; files written before it stay on disk, but no manifest
        // or contact sheet is written.
        if(!asset) return false;
        generated->push_back(*asset);
        // Sounds add no frames, so they never appear on the contact sheet.
        if(!item.frames.empty()) sheet.push_back(std::move(item));
    }
    std::ofstream manifest(out / "manifest.txt", std::ios::trunc);
    manifest << "# card_path kind file fps size format frames\n";
    for(const GeneratedAsset& asset : *generated)
        manifest << manifest_line(asset) << "\n";
    // The stream state is checked once after all writes; a file that failed to open also leaves it
    // failed.
    if(!manifest) {
        *error = "cannot write the manifest";
        return false;
    }
    if(!write_png(out / "contact_sheet.png", render_contact_sheet(sheet), PngColor::Rgb)) {
        *error = "cannot write the contact sheet";
        return false;
    }
    return true;
}

}  // namespace asset_gen
