// orvo-asset: converts pictures and sounds into the firmware's asset
// formats and back, and builds the card's default content.
//
//   orvo-asset png2bin IN.png OUT.bin [--format F]
//   orvo-asset bin2png IN.bin OUT.png
//   orvo-asset frames2anim (STRIP.png --frame WxH | FOLDER) OUT.anim [--fps N] [--format rgb888|l8]
//   orvo-asset anim2frames IN.anim (FOLDER | --strip OUT.png [--stacked])
//   orvo-asset wav2snd IN.wav OUT.snd
//   orvo-asset snd2wav IN.snd OUT.wav
//   orvo-asset card MANIFEST OUT_DIR [--files DIR]
//
// Exit status 0 on success, 1 on bad input (with a message on stderr), 2 on
// a bad command line.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "anim_file.h"
#include "bin_image.h"
#include "card_content.h"
#include "picture.h"
#include "sound_file.h"

namespace {

using namespace orvo::assets;
namespace fs = std::filesystem;

// Exit status for input that was read but refused: unreadable files and failed decodes, encodes or
// writes; fail() always returns it.
constexpr int kBadInput = 1;
constexpr int kUsage = 2;

// Prints the syntax of every command to stderr and returns kUsage, so each handler can reject a
// bad command line with a single `return usage();`.
int usage() {
    std::fputs(
        "usage:\n"
        "  orvo-asset png2bin IN.png OUT.bin [--format "
        "rgb888|argb8888|xrgb8888|rgb565|l8|a8|i1|i2|i4|i8]\n"
        "  orvo-asset bin2png IN.bin OUT.png\n"
        "  orvo-asset frames2anim (STRIP.png --frame WxH | FOLDER) OUT.anim [--fps N] "
        "[--format rgb888|l8]\n"
        "  orvo-asset anim2frames IN.anim (FOLDER | --strip OUT.png [--stacked])\n"
        "  orvo-asset wav2snd IN.wav OUT.snd\n"
        "  orvo-asset snd2wav IN.snd OUT.wav\n"
        "  orvo-asset card MANIFEST OUT_DIR [--files DIR]\n",
        stderr);
    return kUsage;
}

// `what` names the file (or "card") the failure concerns, giving lines like "orvo-asset: in.png:
// not a readable PNG: ...".
int fail(const std::string& what, const std::string& error) {
    std::fprintf(stderr, "orvo-asset: %s: %s\n", what.c_str(), error.c_str());
    return kBadInput;
}

// Positional arguments and "--name value" options; "--stacked" takes none.
struct Args {
    // Non-option arguments in the order given; each handler checks how many it needs.
    std::vector<std::string> positional;
    // Keyed by the full flag including "--"; a repeated option keeps its last value.
    std::map<std::string, std::string> options;
};

// Scans from argv[2] because argv[1] is the command, which main checks separately. Any other
// argument starting with "--" takes the next argument as its value, even one that itself starts
// with "--". An option with nothing after it makes the whole line invalid (nullopt).
std::optional<Args> parse(int argc, char** argv) {
    Args args;
    for(int i = 2; i < argc; i++) {
        const std::string arg = argv[i];
        if(arg == "--stacked") {
            args.options[arg] = "";
        } else if(arg.starts_with("--")) {
            if(i + 1 >= argc) return std::nullopt;
            args.options[arg] = argv[++i];
        } else {
            args.positional.push_back(arg);
        }
    }
    return args;
}

// Accepts only digits, at most nine of them, so the value stays below 10^9, always fits in
// uint32_t, and std::stoul cannot throw; "", "-5", "+5" and "1e3" are refused.
std::optional<uint32_t> parse_number(const std::string& text) {
    if(text.empty() || text.size() > 9 ||
       !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<uint32_t>(std::stoul(text));
}

// Reads the whole file, then decodes it; on failure `error` carries the reason from whichever step
// failed.
bool read_png(const std::string& path, Picture* picture, std::string* error) {
    std::vector<uint8_t> bytes;
    if(!file_read(path, &bytes, error)) return false;
    return png_decode(bytes, picture, error);
}

// png_encode signals failure only with an empty vector, so this turns that into an error message
// before anything is written.
bool write_png(const std::string& path, const Picture& picture, std::string* error) {
    const std::vector<uint8_t> png = png_encode(picture);
    if(png.empty()) {
        *error = "cannot encode the PNG";
        return false;
    }
    return file_write(path, png, error);
}

// The format defaults to what bin_format_for picks for the picture unless --format names one; an
// unknown name counts as a bad command line (exit 2), not bad input.
int png2bin(const Args& args) {
    if(args.positional.size() != 2) return usage();
    const std::string& in = args.positional[0];
    Picture picture;
    std::string error;
    if(!read_png(in, &picture, &error)) return fail(in, error);
    BinFormat format = bin_format_for(picture);
    if(auto it = args.options.find("--format"); it != args.options.end()) {
        const auto chosen = bin_format_from_name(it->second);
        if(!chosen) return usage();
        format = *chosen;
    }
    std::vector<uint8_t> bin;
    if(!bin_encode(picture, format, &bin, &error)) return fail(in, error);
    if(!file_write(args.positional[1], bin, &error)) return fail(args.positional[1], error);
    return 0;
}

// bin_decode requires the format out-parameter, but it is not used further here; the PNG's color
// type follows from the pixels through png_encode.
int bin2png(const Args& args) {
    if(args.positional.size() != 2) return usage();
    const std::string& in = args.positional[0];
    std::vector<uint8_t> bytes;
    std::string error;
    Picture picture;
    BinFormat format;
    if(!file_read(in, &bytes, &error) || !bin_decode(bytes, &picture, &format, &error))
        return fail(in, error);
    if(!write_png(args.positional[1], picture, &error)) return fail(args.positional[1], error);
    return 0;
}

// The number in a frame's name ("walk_012.png": 12); none without digits.
std::optional<uint64_t> frame_number(const fs::path& path) {
    const std::string stem = path.stem().string();
    const auto last = stem.find_last_of("0123456789");
    if(last == std::string::npos) return std::nullopt;
    // Finds the last run of digits. For stem "walk_012", last is 7 and first is 4 (the '_'), so
    // the substring starts at 5 with length 3, "012", giving 12. When the stem begins with its
    // digits, first is npos, first + 1 wraps to 0, and the run is taken from the start.
    const auto first = stem.find_last_not_of("0123456789", last);
    const std::string digits =
        stem.substr(first == std::string::npos ? 0 : first + 1, last - (first + 1) + 1);
    // The cap of 18 digits keeps the value below 10^18, within uint64_t, so std::stoull never
    // throws.
    if(digits.size() > 18) return std::nullopt;
    return std::stoull(digits);
}

// Frames are ordered by their number, not by their name, so "f_2.png" comes before "f_10.png".
// Files whose extension is not exactly ".png" and PNGs without digits are skipped. The std::map
// both sorts the frames and catches two files with the same number, such as "a_01.png" and
// "b_1.png".
bool read_folder(const std::string& folder, std::vector<Picture>* frames, std::string* error) {
    std::map<uint64_t, fs::path> numbered;
    std::error_code ec;
    for(const auto& entry : fs::directory_iterator(folder, ec)) {
        if(entry.path().extension() != ".png") continue;
        const auto number = frame_number(entry.path());
        if(!number) continue;
        if(!numbered.emplace(*number, entry.path()).second) {
            *error = "two frames numbered " + std::to_string(*number);
            return false;
        }
    }
    // The error_code form of directory_iterator reports a missing or unreadable folder here
    // instead of throwing.
    if(ec) {
        *error = ec.message();
        return false;
    }
    if(numbered.empty()) {
        *error = "no numbered PNG frames";
        return false;
    }
    frames->clear();
    for(const auto& [number, path] : numbered) {
        Picture frame;
        // Prefixes the name of the failing frame to the decode error.
        if(!read_png(path.string(), &frame, error)) {
            *error = path.filename().string() + ": " + *error;
            return false;
        }
        frames->push_back(std::move(frame));
    }
    return true;
}

int frames2anim(const Args& args) {
    if(args.positional.size() != 2) return usage();
    const std::string& in = args.positional[0];
    std::vector<Picture> frames;
    std::string error;
    // A directory is read as numbered frames. Anything else is taken as a strip PNG and then needs
    // --frame WxH: "32x24" hands width 32 and height 24 to strip_split. --frame is ignored for a
    // folder.
    if(fs::is_directory(in)) {
        if(!read_folder(in, &frames, &error)) return fail(in, error);
    } else {
        const auto it = args.options.find("--frame");
        if(it == args.options.end()) return usage();
        // The split is at the first 'x', so "32x24x1" leaves "24x1" for the height, which
        // parse_number refuses.
        const auto x = it->second.find('x');
        if(x == std::string::npos) return usage();
        const auto width = parse_number(it->second.substr(0, x));
        const auto height = parse_number(it->second.substr(x + 1));
        if(!width || !height) return usage();
        Picture strip;
        if(!read_png(in, &strip, &error) || !strip_split(strip, *width, *height, &frames, &error))
            return fail(in, error);
    }
    // The default is 30 fps when --fps is absent; below, --format accepts only "rgb888" (the
    // default) or "l8".
    uint32_t fps = 30;
    if(auto it = args.options.find("--fps"); it != args.options.end()) {
        const auto value = parse_number(it->second);
        if(!value) return usage();
        fps = *value;
    }
    AnimFormat format = AnimFormat::RGB888;
    if(auto it = args.options.find("--format"); it != args.options.end()) {
        if(it->second == "l8")
            format = AnimFormat::L8;
        else if(it->second != "rgb888")
            return usage();
    }
    std::vector<uint8_t> anim;
    if(!anim_encode(frames, fps, format, &anim, &error)) return fail(in, error);
    if(!file_write(args.positional[1], anim, &error)) return fail(args.positional[1], error);
    return 0;
}

int anim2frames(const Args& args) {
    const auto strip = args.options.find("--strip");
    // With --strip, the output path comes from the option, so only IN.anim is positional;
    // otherwise the second positional argument is the output folder. --stacked matters only with
    // --strip, where it is passed to strip_join.
    const size_t expected = strip == args.options.end() ? 2 : 1;
    if(args.positional.size() != expected) return usage();
    const std::string& in = args.positional[0];
    std::vector<uint8_t> bytes;
    AnimImageFileHeader header;
    std::vector<Picture> frames;
    std::string error;
    if(!file_read(in, &bytes, &error) || !anim_decode(bytes, &header, &frames, &error))
        return fail(in, error);
    if(strip != args.options.end()) {
        const Picture joined = strip_join(frames, args.options.contains("--stacked"));
        if(!write_png(strip->second, joined, &error)) return fail(strip->second, error);
        return 0;
    }
    const fs::path folder = args.positional[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Zero-pads numbers to at least three digits, or more when the frame count needs them. 12
    // frames give frame_000 to frame_011, and 1500 give frame_0000 to frame_1499, so the names
    // sort in frame order and read_folder reads them back in that order.
    const size_t digits = std::max<size_t>(3, std::to_string(frames.size()).size());
    for(size_t i = 0; i < frames.size(); i++) {
        std::string number = std::to_string(i);
        number.insert(0, digits - std::min(digits, number.size()), '0');
        const std::string path = (folder / ("frame_" + number + ".png")).string();
        if(!write_png(path, frames[i], &error)) return fail(path, error);
    }
    return 0;
}

int wav2snd(const Args& args) {
    if(args.positional.size() != 2) return usage();
    const std::string& in = args.positional[0];
    std::vector<uint8_t> wav, snd;
    std::string error;
    // The body of the WAV's data chunk becomes the .snd unchanged.
    if(!file_read(in, &wav, &error) || !wav_to_snd(wav, &snd, &error)) return fail(in, error);
    if(!file_write(args.positional[1], snd, &error)) return fail(args.positional[1], error);
    return 0;
}

int snd2wav(const Args& args) {
    if(args.positional.size() != 2) return usage();
    const std::string& in = args.positional[0];
    std::vector<uint8_t> snd;
    std::string error;
    // snd_to_wav accepts any bytes as samples, so only reading or writing can fail here.
    if(!file_read(in, &snd, &error)) return fail(in, error);
    if(!file_write(args.positional[1], snd_to_wav(snd), &error))
        return fail(args.positional[1], error);
    return 0;
}

int card(const Args& args) {
    if(args.positional.size() != 2) return usage();
    size_t written = 0;
    std::string error;
    // The manifest's content is built into OUT_DIR first; the --files tree is copied into the same
    // folder only after that succeeds, and the printed count sums both steps.
    if(!card_content_build(args.positional[0], args.positional[1], &written, &error))
        return fail("card", error);
    if(auto files = args.options.find("--files"); files != args.options.end()) {
        size_t copied = 0;
        if(!card_content_copy_files(files->second, args.positional[1], &copied, &error))
            return fail("card", error);
        written += copied;
    }
    std::printf("%zu files in %s\n", written, args.positional[1].c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if(argc < 2) return usage();
    // The command line is parsed before the command name is checked, so a malformed option gives
    // the usage text even for an unknown command; either way the exit status is 2.
    const std::optional<Args> args = parse(argc, argv);
    if(!args) return usage();
    const std::string command = argv[1];
    if(command == "png2bin") return png2bin(*args);
    if(command == "bin2png") return bin2png(*args);
    if(command == "frames2anim") return frames2anim(*args);
    if(command == "anim2frames") return anim2frames(*args);
    if(command == "wav2snd") return wav2snd(*args);
    if(command == "snd2wav") return snd2wav(*args);
    if(command == "card") return card(*args);
    return usage();
}
