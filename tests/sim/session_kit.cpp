/*
 * Test helpers for end-to-end sessions: finding reference sounds in the simulator's WAV output,
 * comparing screenshots with golden PNGs, parsing the lights answer, and taking both screenshots.
 * `sounds_heard` runs `prepare` on the references, then `read_wav` on the audio, then scans the
 * audio once from start to end, matching each reference exactly by its key samples.
 * `matches_golden` reads both pictures as RGB8, tries every allowed sideways shift through
 * `compare`, keeps the best one, and has `write_failure` save the actual and diff pictures when
 * the match fails. The only state they share is the environment variables read on each call.
 */
#include "session_kit.h"

#include <spng.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "png_read.h"
#include "screen_image.h"
#include "sim_process.h"

namespace test {

namespace {

// Reads the whole file as bytes; nullopt only when it cannot be opened, so an empty file gives an
// empty vector, which each caller handles itself.
std::optional<std::vector<uint8_t>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if(!in) return std::nullopt;
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}};
}

// Little-endian: {0x34, 0x12} gives 0x1234.
uint16_t u16_at(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Each byte is widened before its shift, so byte 3 shifted by 24 stays in unsigned arithmetic.
uint32_t u32_at(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The 16-bit pattern read as a two's-complement sample: {0xFF, 0xFF} gives -1.
int16_t sample_at(const uint8_t* bytes) {
    return static_cast<int16_t>(u16_at(bytes));
}

// ---- Sounds ----

// The mono samples of a 16-bit 44,100 Hz PCM WAV file. The simulator's
// header counts only what is already written, so a file read while it grows
// is whole up to its data size; data past it is ignored.
bool read_wav(const std::string& path, std::vector<int16_t>& samples, std::string& error) {
    std::optional<std::vector<uint8_t>> file = read_file(path);
    if(!file) {
        error = "cannot read " + path;
        return false;
    }
    const std::vector<uint8_t>& bytes = *file;
    // The 12-byte RIFF header is "RIFF", a size that is not checked, and "WAVE"; chunks follow
    // from offset 12.
    if(bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
       std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = path + " is no WAV file";
        return false;
    }
    uint16_t channels = 0;
    bool have_format = false;
    // Each chunk needs its 8-byte header (4-byte id, 4-byte size) inside the file; a partial
    // header ends the walk.
    for(size_t at = 12; at + 8 <= bytes.size();) {
        const uint8_t* chunk = bytes.data() + at;
        // Clamped to the bytes actually present, so a size field larger than the file never reads
        // past its end.
        const size_t size = std::min<size_t>(u32_at(chunk + 4), bytes.size() - at - 8);
        const uint8_t* body = chunk + 8;
        // The 16 bytes hold the format tag (0), channels (2), sample rate (4), byte rate (8),
        // block align (12) and bits per sample (14).
        if(std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            const uint16_t format = u16_at(body);
            // Kept for the data chunk, which needs it to size its frames.
            channels = u16_at(body + 2);
            // 0xFFFE: the extensible form, which some writers use for PCM too.
            if((format != 1 && format != 0xFFFE) || (channels != 1 && channels != 2) ||
               u32_at(body + 4) != kSoundSampleRate || u16_at(body + 14) != 16) {
                error = path + " is not 16-bit 44100 Hz PCM in one or two channels";
                return false;
            }
            have_format = true;
        } else if(std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk before any fmt chunk ends the walk with the "no format or no data"
            // error.
            if(!have_format) break;
            // A trailing partial frame is dropped: 8190 bytes in stereo give 2047 frames.
            const size_t frames = size / (2u * channels);
            samples.resize(frames);
            for(size_t frame = 0; frame < frames; frame++) {
                const uint8_t* slot = body + frame * 2u * channels;
                samples[frame] = sample_at(slot);
                // In stereo the second slot, two bytes on, must equal the first, because the mono
                // result keeps only one.
                if(channels == 2 && sample_at(slot + 2) != samples[frame]) {
                    error = path + ": the channels differ at frame " + std::to_string(frame);
                    return false;
                }
            }
            // Only the first data chunk is read; later chunks are never reached.
            return true;
        }
        // An odd size 5 advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    error = path + " has no format or no data";
    return false;
}

// Points into the caller's reference vector, so that vector must stay unchanged while a scan runs.
struct Reference {
    const ReferenceSound* sound;
    size_t first_sound = 0;  // index of the first non-zero sample
    size_t key = 0;          // samples that must match
};

// Appends one Reference per sound in order; fails at the first silent sound, leaving the
// references before it appended.
bool prepare(const std::vector<ReferenceSound>& sounds,
             std::vector<Reference>& references,
             std::string& error) {
    for(const ReferenceSound& sound : sounds) {
        const auto loud = std::find_if(sound.samples.begin(), sound.samples.end(),
                                       [](int16_t sample) { return sample != 0; });
        if(loud == sound.samples.end()) {
            error = "the reference sound " + sound.name + " is silent";
            return false;
        }
        Reference reference{&sound};
        reference.first_sound = static_cast<size_t>(loud - sound.samples.begin());
        // Past the leading silence, whatever its length: silence alone tells
        // no sound from another.
        reference.key =
            std::min(sound.samples.size(), std::max(kSoundKeySamples, reference.first_sound + 1));
        references.push_back(reference);
    }
    return true;
}

}  // namespace

// Sample i comes from bytes 2i and 2i+1, little-endian; an unreadable or empty file gives nullopt.
std::optional<ReferenceSound> sound_load_snd(const std::string& path, const std::string& name) {
    std::optional<std::vector<uint8_t>> bytes = read_file(path);
    if(!bytes || bytes->empty()) return std::nullopt;
    ReferenceSound sound{name, {}};
    // An odd trailing byte is no sample: the device pads it to one, but a
    // key never reaches that far into a real sound.
    sound.samples.resize(bytes->size() / 2);
    for(size_t index = 0; index < sound.samples.size(); index++)
        sound.samples[index] = sample_at(bytes->data() + 2 * index);
    return sound;
}

bool sounds_heard(const std::string& wav_path,
                  const std::vector<ReferenceSound>& references,
                  std::vector<HeardSound>& heard,
                  std::string& error) {
    // Cleared first, so a failed call leaves no stale results from an earlier one.
    heard.clear();
    std::vector<Reference> prepared;
    std::vector<int16_t> audio;
    // The references are checked before the audio is read, so a silent reference is reported even
    // when the WAV file is missing.
    if(!prepare(references, prepared, error) || !read_wav(wav_path, audio, error)) return false;

    // Every match starts at a loud sample of the audio, less the reference's
    // leading silence; no match reaches back before `floor`, the last loud
    // sample of the sound found before.
    size_t floor = 0;
    // `at` always lands on a loud sample before matching; runs of zeros are jumped over in one
    // step.
    size_t at = 0;
    while(at < audio.size()) {
        if(audio[at] == 0) {
            at = static_cast<size_t>(std::find_if(audio.begin() + static_cast<ptrdiff_t>(at),
                                                  audio.end(),
                                                  [](int16_t sample) { return sample != 0; }) -
                                     audio.begin());
            continue;
        }
        const Reference* best = nullptr;
        size_t best_start = 0;
        size_t best_length = 0;
        for(const Reference& reference : prepared) {
            const std::vector<int16_t>& samples = reference.sound->samples;
            // Also keeps `at - first_sound` from wrapping below zero: with floor 0 a reference
            // with 300 leading zeros cannot match at sample 100.
            if(at < floor + reference.first_sound) continue;
            const size_t start = at - reference.first_sound;
            // The key must fit inside the audio and match sample for sample; a sound whose key is
            // cut off by the end of the file is not found.
            if(start + reference.key > audio.size() ||
               !std::equal(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(reference.key),
                           audio.begin() + static_cast<ptrdiff_t>(start)))
                continue;
            // As far as it goes on: a sound cut off ends where the next one
            // starts.
            size_t length = reference.key;
            // Extends the match past the key for as long as audio and reference agree, up to the
            // reference's length.
            while(length < samples.size() && start + length < audio.size() &&
                  audio[start + length] == samples[length])
                length++;
            // Strictly longer wins, so on a tie the reference listed first is kept.
            if(length > best_length) {
                best = &reference;
                best_start = start;
                best_length = length;
            }
        }
        if(!best) {
            // One sample on; the next match must start its loud part later.
            at++;  // audio that starts no reference
            continue;
        }
        // The position in samples becomes seconds: a start of 88200 gives 2.0.
        heard.push_back({best->sound->name, static_cast<double>(best_start) / kSoundSampleRate});
        // The matched part's trailing silence may be the next sound's leading
        // one.
        const std::vector<int16_t>& samples = best->sound->samples;
        size_t loud_end = best_length;
        while(loud_end > 0 && samples[loud_end - 1] == 0)
            loud_end--;
        // A match of 3000 samples ending in 500 zeros sets floor to start + 2500, so a next sound
        // with 400 leading zeros may begin at start + 2700.
        floor = best_start + loud_end;
        // Since every key reaches the first loud sample, this is always past the old `at`, so the
        // scan always advances.
        at = best_start + best_length;
    }
    return true;
}

// ---- Goldens ----

namespace {

// Only the exact value "1" regenerates; "true" or "yes" compare instead.
bool regenerating() {
    const char* value = std::getenv("ORVO_REGEN_GOLDENS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// An empty variable counts as unset; the fallback is the build-time ORVO_GOLDEN_FAILURES_DIR
// definition.
std::filesystem::path failures_folder() {
    const char* value = std::getenv("ORVO_GOLDEN_FAILURES_DIR");
    if(value != nullptr && *value) return value;
    return ORVO_GOLDEN_FAILURES_DIR;
}

// Three channels, matching the SPNG_FMT_RGB8 decoding used for every picture here.
sim::ScreenImage rgb_image(const Png& png) {
    return {static_cast<int>(png.width), static_cast<int>(png.height), 3, png.pixels};
}

// Writes the pictures of a mismatch; returns where, for the message.
std::string write_failure(const Png& actual,
                          const std::optional<sim::ScreenImage>& diff,
                          const std::string& name) {
    // The result is appended to a failure message, so every form starts with "; ".
    const std::filesystem::path folder = failures_folder();
    const std::filesystem::path actual_path = folder / (name + "_actual.png");
    std::error_code failed;
    // The parent of the file, not `folder`, so a `name` with subfolders gets them too.
    std::filesystem::create_directories(actual_path.parent_path(), failed);
    std::string error;
    if(failed || !sim::screen_image_write_png(rgb_image(actual), actual_path.string(), error))
        return "; the actual picture could not be written to " + actual_path.string() + " " + error;
    std::string where = "; actual picture: " + actual_path.string();
    // Only a size-compared mismatch has a diff; a missing golden or a size mismatch writes the
    // actual picture alone.
    if(diff) {
        const std::filesystem::path diff_path = folder / (name + "_diff.png");
        if(!sim::screen_image_write_png(*diff, diff_path.string(), error))
            return where + "; the diff could not be written: " + error;
        where += ", diff: " + diff_path.string();
    }
    return where;
}

}  // namespace

namespace {

// One shift's outcome: the diff picture plus the counts its fraction comes from.
struct Comparison {
    sim::ScreenImage diff;  // differing pixels red over the dimmed picture
    size_t differing = 0;
    size_t compared = 0;
    // Zero when no pixel was compared, so a shift that uncovers every column reports no
    // difference.
    double fraction() const { return compared ? static_cast<double>(differing) / compared : 0; }
};

// `actual` against `golden` moved right by `shift` pixels.
Comparison compare(const Png& actual, const Png& golden, int shift, int channel_delta) {
    Comparison result;
    result.diff = rgb_image(actual);
    const auto width = static_cast<int>(actual.width);
    // Iterates over the actual picture's pixels; the caller has already checked that the golden
    // has the same size.
    for(size_t pixel = 0; pixel < result.diff.pixels.size() / 3; pixel++) {
        uint8_t* shown = &result.diff.pixels[pixel * 3];
        const int x = static_cast<int>(pixel % actual.width);
        // With shift 2, column 5 is compared with golden column 3, while columns 0 and 1 are
        // uncovered and neither compared nor counted.
        const int from = x - shift;
        bool differs = false;
        if(from >= 0 && from < width) {
            result.compared++;
            // `pixel - x` is the first pixel of the row; adding `from` picks the golden's pixel in
            // the same row.
            const uint8_t* expected = &golden.pixels[(pixel - x + from) * 3];
            for(int channel = 0; channel < 3; channel++)
                differs |= std::abs(shown[channel] - expected[channel]) > channel_delta;
        }
        if(differs) {
            result.differing++;
            shown[0] = 255;
            shown[1] = 0;
            shown[2] = 0;
        } else {
            // Dimmed gray of what is there, so that red stands out.
            const auto gray = static_cast<uint8_t>((shown[0] + shown[1] + shown[2]) / 3 / 4);
            std::fill(shown, shown + 3, gray);
        }
    }
    return result;
}

}  // namespace

::testing::AssertionResult matches_golden(const std::string& png_path,
                                          const std::string& golden_dir,
                                          const std::string& name,
                                          Tolerance tolerance) {
    const std::filesystem::path golden_path = std::filesystem::path(golden_dir) / (name + ".png");
    // Both pictures are decoded to RGB8, so stored formats may differ while pixels are still
    // compared alike.
    std::optional<Png> actual = read_png(png_path, SPNG_FMT_RGB8);
    if(!actual) return ::testing::AssertionFailure() << "cannot read the picture " << png_path;
    // Regeneration copies the file's bytes as they are and succeeds without comparing anything.
    if(regenerating()) {
        std::error_code failed;
        std::filesystem::create_directories(golden_path.parent_path(), failed);
        if(!failed)
            std::filesystem::copy_file(png_path, golden_path,
                                       std::filesystem::copy_options::overwrite_existing, failed);
        if(failed)
            return ::testing::AssertionFailure()
                   << "cannot write the golden " << golden_path << ": " << failed.message();
        return ::testing::AssertionSuccess() << "wrote the golden " << golden_path;
    }
    std::optional<Png> golden = read_png(golden_path.string(), SPNG_FMT_RGB8);
    // The actual picture is still saved so that it can be inspected or copied in as the golden.
    if(!golden)
        return ::testing::AssertionFailure()
               << "no golden " << golden_path << " (run with ORVO_REGEN_GOLDENS=1 to write it)"
               << write_failure(*actual, {}, name);
    if(golden->width != actual->width || golden->height != actual->height)
        return ::testing::AssertionFailure()
               << png_path << " is " << actual->width << "x" << actual->height << ", the golden "
               << golden_path << " " << golden->width << "x" << golden->height
               << write_failure(*actual, {}, name);

    // The shift with the fewest differing pixels; its picture of them.
    Comparison best;
    // From -max_shift_x to +max_shift_x; with the default 0 only the unshifted picture is tried.
    for(int shift = -tolerance.max_shift_x; shift <= tolerance.max_shift_x; shift++) {
        Comparison tried = compare(*actual, *golden, shift, tolerance.channel_delta);
        // The first shift is taken unconditionally because the empty `best` has fraction 0; strict
        // less keeps the earliest shift on ties.
        if(shift == -tolerance.max_shift_x || tried.fraction() < best.fraction())
            best = std::move(tried);
    }
    sim::ScreenImage& diff = best.diff;
    const size_t differing = best.differing;
    const size_t pixels = best.compared;
    const double fraction = best.fraction();
    // With the default max_fraction 0, a single differing pixel fails.
    if(fraction <= tolerance.max_fraction) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " of " << pixels << " pixels of " << png_path << " (" << fraction * 100
           << "%) differ from " << golden_path << " by more than " << tolerance.channel_delta
           << " in a channel, at most " << tolerance.max_fraction * 100 << "% may"
           << write_failure(*actual, diff, name);
}

void expect_matches_golden(const std::string& png_path,
                           const std::string& golden_dir,
                           const std::string& name,
                           Tolerance tolerance) {
    // EXPECT_TRUE prints the AssertionResult's message, including the saved picture paths.
    EXPECT_TRUE(matches_golden(png_path, golden_dir, name, tolerance));
}

// ---- Status lights ----

namespace {

// Digits only: no sign, no blank, no base prefix.
bool parse_decimal(const std::string& word, uint64_t limit, uint64_t& value) {
    // 20 digits is the length of UINT64_MAX; an overlong 20-digit value such as
    // 99999999999999999999 sets ERANGE. Leading zeros such as "007" pass.
    if(word.empty() || word.size() > 20 ||
       !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    errno = 0;
    value = std::strtoull(word.c_str(), nullptr, 10);
    return errno == 0 && value <= limit;
}

// Exactly two hex digits in either case, so the value is at most 0xFF.
bool parse_byte_hex(const std::string& word, uint64_t& value) {
    if(word.size() != 2 || !std::all_of(word.begin(), word.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c));
       }))
        return false;
    value = std::strtoull(word.c_str(), nullptr, 16);
    return true;
}

}  // namespace

bool status_lights_parse(const std::string& answer, StatusLights& lights) {
    std::vector<std::string> words;
    std::istringstream split(answer);
    for(std::string word; split >> word;)
        words.push_back(word);
    // preset P b B g G r R bytes PP BB GG RR commands N
    if(words.size() != 15 || words[0] != "preset" || words[2] != "b" || words[4] != "g" ||
       words[6] != "r" || words[8] != "bytes" || words[13] != "commands")
        return false;
    uint64_t values[4];
    uint64_t commands = 0;
    for(int index = 0; index < 4; index++) {
        uint64_t byte = 0;
        // Each number must be at most 255 and equal its byte: "10" pairs with "0a" or "0A".
        if(!parse_decimal(words[1 + 2 * index], 255, values[index]) ||
           !parse_byte_hex(words[9 + index], byte) || byte != values[index])
            return false;
    }
    if(!parse_decimal(words[14], UINT64_MAX, commands)) return false;
    // `lights` is written only here, after every check has passed, so a rejected answer leaves it
    // untouched.
    lights = {static_cast<unsigned>(values[0]), static_cast<unsigned>(values[1]),
              static_cast<unsigned>(values[2]), static_cast<unsigned>(values[3]), commands};
    return true;
}

// ---- Screens ----

bool screens_take(const std::string& data_dir,
                  const std::string& folder,
                  const std::string& name,
                  ScreenShots& shots,
                  std::string& error) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if(failed) {
        error = "cannot make " + folder + ": " + failed.message();
        return false;
    }
    // The scale is appended as the last argument of each screenshot command.
    const std::string scale = " " + std::to_string(kSessionScreenScale);
    ScreenShots taken{folder + "/" + name + "_front.png", folder + "/" + name + "_back.png"};
    // Front first; a refused back screenshot returns after the front file is already written.
    for(const auto& [display, path] : {std::pair{"front", taken.front}, {"back", taken.back}}) {
        CtlResult result =
            run_ctl(data_dir, std::string("screenshot ") + display + " " + path + scale);
        if(result.status != 0) {
            error = std::string("screenshot ") + display + ": " + result.output;
            return false;
        }
    }
    // `shots` is set only once both screenshots succeeded.
    shots = taken;
    return true;
}

}  // namespace test
