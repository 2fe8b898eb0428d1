// The card's default assets as the generator writes them: every file the
// firmware opens is there once with the size its name gives, animations have
// the frames their playback needs, sounds are clean, and runs are repeatable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "generator.h"
#include "pixel_map.h"
#include "png_read.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using asset_gen::frames_for_ms;

// One parsed manifest line after its path: the fields are kept as the text the generator wrote, so
// tests compare them as strings and convert with std::stoi or std::stoul only where they need a
// number.
struct ManifestRow {
    std::string kind;
    std::string file;
    std::string fps;
    std::string size;
    std::string format;
    std::string frames;
};

// Every path the firmware opens on the card.
const char* const kCardPaths[] = {
    "/ext/apps_assets/orvo/animations/transition_oval_72x16.anim",
    "/ext/apps_assets/orvo/animations/transition_skip_72x16.anim",
    "/ext/apps_assets/orvo/animations/transition_select_72x16.anim",
    "/ext/apps_assets/orvo/animations/transition_select_red_72x16.anim",
    "/ext/apps_assets/orvo/animations/transition_select_green_72x16.anim",
    "/ext/apps_assets/orvo/animations/transition_done_red_72x16.anim",
    "/ext/apps_assets/orvo/animations/transition_done_green_72x16.anim",
    "/ext/apps_assets/orvo/animations/transition_pause_72x16.anim",
    "/ext/apps_assets/orvo/animations/progress_bar_orvo_71x1.anim",
    "/ext/apps_assets/orvo/animations/progress_bar_rest_71x1.anim",
    "/ext/apps_assets/orvo/animations/orvo_label_40x14.anim",
    "/ext/apps_assets/orvo/animations/rest_label_40x14.anim",
    "/ext/apps_assets/orvo/animations/orvo_label_70x14.anim",
    "/ext/apps_assets/orvo/animations/rest_label_70x14.anim",
    "/ext/apps_assets/orvo/animations/orvo_label_transition_70x14.anim",
    "/ext/apps_assets/orvo/animations/start_logo_41x16.anim",
    "/ext/apps_assets/orvo/animations/start_menu_31x16.anim",
    "/ext/apps_assets/orvo/animations/overview_72x16.anim",
    "/ext/apps_assets/orvo/animations/finish_waiting_72x16.anim",
    "/ext/apps_assets/orvo/animations/orvo_waiting_72x16.anim",
    "/ext/apps_assets/orvo/animations/rest_waiting_72x16.anim",
    "/ext/apps_assets/orvo/images/header_orvo_39x16.bin",
    "/ext/apps_assets/orvo/images/start_12x12.bin",
    "/ext/apps_assets/orvo/images/setup_12x12.bin",
    "/ext/apps_assets/orvo/images/rest_done_72x16.bin",
    "/ext/apps_assets/orvo/images/timer_8x8.bin",
    "/ext/apps_assets/orvo/images/theme_8x8.bin",
    "/ext/apps_assets/orvo/images/timer_12x12.bin",
    "/ext/apps_assets/orvo/images/theme_12x12.bin",
    "/ext/apps_assets/orvo/images/tick_red_6x5.bin",
    "/ext/apps_assets/orvo/images/pause_5x5.bin",
    "/ext/apps_assets/orvo/images/active_indicator_left_28x7.bin",
    "/ext/apps_assets/orvo/images/active_indicator_right_28x7.bin",
    "/ext/apps_assets/orvo/sounds/countdown_tick.snd",
    "/ext/apps_assets/orvo/sounds/countdown_finish.snd",
    "/ext/apps_assets/orvo/sounds/session_completed.snd",
    "/ext/apps_assets/status_bar/images/ble_6x8.bin",
    "/ext/apps_assets/status_bar/images/wifi_8x8.bin",
    "/ext/apps_assets/status_bar/images/sound_on_8x8.bin",
    "/ext/apps_assets/status_bar/images/sound_off_8x8.bin",
    "/ext/apps_assets/status_bar/images/usb_8x12.bin",
    "/ext/apps_assets/status_bar/images/battery_8x18.bin",
    "/ext/apps_assets/status_bar/images/battery_charging_4x7.bin",
    "/ext/apps_assets/status_bar/images/battery_error_2x9.bin",
    "/ext/apps_assets/settings/images/settings_back_7x7.bin",
    "/ext/apps_assets/settings/images/settings_front_13x13.bin",
    "/ext/apps_assets/settings/images/settings_back_18x18.bin",
    "/ext/apps_assets/settings/images/sound_front_7x7.bin",
    "/ext/apps_assets/settings/images/brightness_front_7x7.bin",
    "/ext/apps_assets/settings/images/debug_front_7x7.bin",
    "/ext/apps_assets/settings/images/sound_on_front_7x7.bin",
    "/ext/apps_assets/settings/images/sound_off_front_7x7.bin",
    "/ext/apps_assets/settings/images/sound_on_back_12x12.bin",
    "/ext/apps_assets/settings/images/sound_off_back_12x12.bin",
    "/ext/apps_assets/settings/images/brightness_back_12x12.bin",
    "/ext/apps_assets/settings/images/debug_back_12x12.bin",
    "/ext/apps_assets/settings/sounds/volume_change.snd",
};

// Reads a whole file as bytes. A file that can't be opened leaves the stream failed, so the result
// is empty rather than an error; callers that compare files must check for emptiness themselves.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The generator runs once for the whole suite into one temporary folder, and every test reads that
// shared output. Tests must therefore only read it, never change it.
class AssetGen : public testing::Test {
protected:
    // Generation, the outcome and the manifest parse all happen before any test. A failed run is
    // not asserted here; it is stored in ok_ and error_ so that each test's SetUp reports it.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        std::vector<asset_gen::GeneratedAsset> generated;
        std::string error;
        // The output goes to "out" under the temporary folder; RunsAreByteForByteTheSame later
        // writes a second run beside it as "again".
        ok_ = asset_gen::generate_assets(ORVO_ASSETS_DIR, out(), &generated, &error);
        error_ = error;
        std::ifstream manifest(out() / "manifest.txt");
        std::string line;
        // If generation failed and no manifest exists, the stream is already failed, so rows_
        // stays empty and no row is added.
        while(std::getline(manifest, line)) {
            if(line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string path;
            ManifestRow row;
            // Each data line is the card path followed by six whitespace-separated fields.
            // Extraction stops at the first missing field, which leaves that field and the ones
            // after it as empty strings.
            fields >> path >> row.kind >> row.file >> row.fps >> row.size >> row.format >>
                row.frames;
            // Rows keep file order, and duplicates are kept too, so the first test can count each
            // path's occurrences.
            rows_.emplace_back(path, row);
        }
    }
    // Frees the folder with its generated files and clears rows_, so nothing from this suite
    // outlives it.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
        rows_.clear();
    }
    // Asserting in SetUp ends each test at once when generation failed, with the generator's
    // message, instead of letting it read missing output.
    void SetUp() override { ASSERT_TRUE(ok_) << error_; }

    static fs::path out() { return dir_->path() / "out"; }
    // Linear search that returns the first row with this path. An unknown path records a failure
    // and returns a static all-empty row, so the calling test goes on with empty fields rather
    // than a dangling reference.
    static const ManifestRow& row(const std::string& path) {
        for(const auto& [p, r] : rows_) {
            if(p == path) return r;
        }
        static const ManifestRow missing;
        ADD_FAILURE() << path << " is not in the manifest";
        return missing;
    }
    // Frame `index` of an animation strip as RGB bytes.
    static std::vector<uint8_t> frame(const std::string& path, int index) {
        const ManifestRow& r = row(path);
        auto png = test::read_png((out() / r.file).string(), SPNG_FMT_RGB8);
        // The strip stacks frames vertically, so each frame is one contiguous block of bytes equal
        // to the total divided by the frame count. For a 72x16 strip this is 72*16*3 = 3456 bytes
        // per frame, whatever the frame count.
        size_t frame_bytes = png->pixels.size() / std::stoul(r.frames);
        // The index is not checked against the frame count; callers pass indices inside the
        // expected counts.
        auto begin = png->pixels.begin() + static_cast<long>(frame_bytes * index);
        return {begin, begin + static_cast<long>(frame_bytes)};
    }

    static inline test::TempDir* dir_ = nullptr;
    static inline bool ok_ = false;
    static inline std::string error_;
    static inline std::vector<std::pair<std::string, ManifestRow>> rows_;
};

// Covers both directions: the row count equals the path list, and each listed path appears exactly
// once. Together these leave no extra manifest rows.
TEST_F(AssetGen, ManifestListsEveryCardPathOnceWithTheSizeOfItsName) {
    EXPECT_EQ(rows_.size(), std::size(kCardPaths));
    for(const char* path : kCardPaths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(std::count_if(rows_.begin(), rows_.end(),
                                [&](const auto& entry) { return entry.first == path; }),
                  1);
        const ManifestRow& r = row(path);
        std::string name(path);
        std::string ext = name.substr(name.rfind('.'));
        // Any extension other than .anim or .bin is expected to be a sound.
        const char* expected_kind = ext == ".anim" ? "anim" : ext == ".bin" ? "image" : "sound";
        EXPECT_EQ(r.kind, expected_kind);
        ASSERT_TRUE(fs::exists(out() / r.file));
        // Sound names carry no size, so size and pixel checks stop here for them.
        if(r.kind == "sound") continue;
        // The size is the text between the last '_' and the following '.'. For example,
        // "battery_charging_4x7.bin" gives "4x7.bin" and then "4x7".
        std::string size = name.substr(name.rfind('_') + 1);
        size = size.substr(0, size.find('.'));
        EXPECT_EQ(r.size, size);
        // The file holds frames * (width x height) pixels.
        auto png = test::read_png((out() / r.file).string(), SPNG_FMT_RGB8);
        ASSERT_TRUE(png);
        // std::stoi reads only the leading digits, so "72x16" yields 72, and the text after 'x'
        // yields 16.
        int w = std::stoi(size), h = std::stoi(size.substr(size.find('x') + 1));
        EXPECT_EQ(png->width, static_cast<uint32_t>(w));
        // The PNG height is the frame height times the frame count. A 71x1 bar with 60 frames is
        // therefore 60 pixels tall.
        EXPECT_EQ(png->height, static_cast<uint32_t>(h * std::stoi(r.frames)));
    }
}

// Animations must be rgb888 at "60" frames per second, and images must use one of three formats.
// Sounds get no format check.
TEST_F(AssetGen, FormatsFollowTheDisplays) {
    for(const auto& [path, r] : rows_) {
        SCOPED_TRACE(path);
        if(r.kind == "anim") {
            EXPECT_EQ(r.format, "rgb888");
            EXPECT_EQ(r.fps, "60");
        } else if(r.kind == "image") {
            EXPECT_TRUE(r.format == "rgb888" || r.format == "argb8888" || r.format == "l8");
        }
        // Back display pictures are gray: their colour channels agree.
        bool back = path.find("back") != std::string::npos ||
                    path.find("status_bar") != std::string::npos ||
                    path.find("_12x12") != std::string::npos ||
                    path.find("header_orvo") != std::string::npos ||
                    path.find("active_indicator") != std::string::npos;
        // Only images are checked for gray. Animations whose paths match are skipped.
        if(r.kind != "image" || !back) continue;
        auto png = test::read_png((out() / r.file).string(), SPNG_FMT_RGB8);
        ASSERT_TRUE(png);
        // Each pixel is three bytes after conversion to RGB8. ASSERT stops at the first colored
        // pixel instead of reporting every one.
        for(size_t i = 0; i < png->pixels.size(); i += 3) {
            ASSERT_EQ(png->pixels[i], png->pixels[i + 1]);
            ASSERT_EQ(png->pixels[i + 1], png->pixels[i + 2]);
        }
    }
}

// Expected counts use the generator's own frames_for_ms, so the test follows its rounding. The
// counts are compared as text against the manifest's frames field.
TEST_F(AssetGen, AnimationsHaveTheFramesTheirPlaybackNeeds) {
    const std::string root = "/ext/apps_assets/orvo/animations/";
    struct Case {
        const char* name;
        int frames;
    };
    const Case cases[] = {
        // Transition masks span the overlay's in + out time.
        {"transition_oval_72x16.anim", frames_for_ms(340 + 340)},
        {"transition_skip_72x16.anim", frames_for_ms(250 + 250)},
        {"transition_select_72x16.anim", frames_for_ms(100 + 1000)},
        {"transition_select_red_72x16.anim", frames_for_ms(100 + 1000)},
        {"transition_select_green_72x16.anim", frames_for_ms(100 + 1000)},
        {"transition_done_red_72x16.anim", frames_for_ms(134 + 1000)},
        {"transition_done_green_72x16.anim", frames_for_ms(134 + 1000)},
        {"transition_pause_72x16.anim", 30},
        // The progress bar replays frames 0..59.
        {"progress_bar_orvo_71x1.anim", 60},
        {"progress_bar_rest_71x1.anim", 60},
        {"orvo_label_40x14.anim", 120},
        {"rest_label_40x14.anim", 120},
        {"orvo_label_70x14.anim", 120},
        {"rest_label_70x14.anim", 120},
        // The indicator shrinks from 70 to 40 pixels in 666 ms.
        {"orvo_label_transition_70x14.anim", frames_for_ms(666)},
        {"start_logo_41x16.anim", 90},
        // Two items of 120 idle and 10 transition frames.
        {"start_menu_31x16.anim", 2 * (120 + 10)},
        {"overview_72x16.anim", frames_for_ms(2250)},
        // Frames 0..179 loop, 180..185 are the press.
        {"finish_waiting_72x16.anim", 186},
        {"orvo_waiting_72x16.anim", 186},
        {"rest_waiting_72x16.anim", 186},
    };
    // std::to_string gives no leading zeros or spaces, so the manifest must write the bare number.
    for(const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row(root + c.name).frames, std::to_string(c.frames));
    }
}

// The overlay hides the old picture at in_ms and itself at the end: masks
// must cover fully around in_ms and end as the identity of their blending.
TEST_F(AssetGen, TransitionMasksCoverAtTheSwapAndEndInvisible) {
    const std::string root = "/ext/apps_assets/orvo/animations/";
    struct Case {
        const char* name;
        int in_ms;
        // With multiply blending, black (0) covers and white (255) leaves the picture unchanged.
        // Otherwise white covers and black is the identity.
        bool multiply;
    };
    const Case cases[] = {
        {"transition_oval_72x16.anim", 340, true},
        {"transition_skip_72x16.anim", 250, false},
        {"transition_select_72x16.anim", 100, false},
        {"transition_select_red_72x16.anim", 100, false},
        {"transition_select_green_72x16.anim", 100, false},
        {"transition_done_red_72x16.anim", 134, false},
        {"transition_done_green_72x16.anim", 134, false},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int frames = std::stoi(row(root + c.name).frames);
        // The swap frame is in_ms converted at kFps and rounded. At 60 frames per second, 340 ms
        // gives round(20.4) = 20 and 134 ms gives round(8.04) = 8.
        int swap = static_cast<int>(std::lround(c.in_ms * asset_gen::kFps / 1000.0));
        uint8_t cover = c.multiply ? 0 : 255;
        uint8_t identity = c.multiply ? 255 : 0;
        // Every byte of the swap frame must equal the cover value, so a single partly transparent
        // pixel fails.
        std::vector<uint8_t> at_swap = frame(root + c.name, swap);
        EXPECT_TRUE(
            std::all_of(at_swap.begin(), at_swap.end(), [&](uint8_t v) { return v == cover; }));
        // The last frame is found from the manifest's count, not from the frames_for_ms table of
        // the previous test.
        std::vector<uint8_t> last = frame(root + c.name, frames - 1);
        EXPECT_TRUE(
            std::all_of(last.begin(), last.end(), [&](uint8_t v) { return v == identity; }));
    }
    // The pause mask is checked only at its last frame, index 29 of its 30, which must be all
    // zero.
    std::vector<uint8_t> pause_end = frame(root + "transition_pause_72x16.anim", 29);
    EXPECT_TRUE(std::all_of(pause_end.begin(), pause_end.end(), [](uint8_t v) { return v == 0; }));
}

TEST_F(AssetGen, LoopsAndHandOversMatch) {
    const std::string root = "/ext/apps_assets/orvo/animations/";
    // The shrinking label ends where the small label's loop begins.
    std::vector<uint8_t> shrunk =
        frame(root + "orvo_label_transition_70x14.anim", frames_for_ms(666) - 1);
    std::vector<uint8_t> small = frame(root + "orvo_label_40x14.anim", 0);
    for(int y = 0; y < 14; ++y) {
        for(int x = 0; x < 70; ++x) {
            // Rows are 70 pixels of three bytes. The small label's rows are 40 pixels, hence its
            // own stride in the next comparison.
            uint8_t* px = &shrunk[(y * 70 + x) * 3];
            // The left 40 columns must match the small label's first frame exactly, and the
            // remaining 30 columns must be black.
            if(x < 40) {
                ASSERT_EQ(0, std::memcmp(px, &small[(y * 40 + x) * 3], 3)) << x << "," << y;
            } else {
                ASSERT_EQ(0, px[0] | px[1] | px[2]) << x << "," << y;
            }
        }
    }
    // The start menu's transition of item 0 ends on item 1 at rest, and back.
    EXPECT_EQ(frame(root + "start_menu_31x16.anim", 129),
              frame(root + "start_menu_31x16.anim", 130));
    EXPECT_EQ(frame(root + "start_menu_31x16.anim", 259), frame(root + "start_menu_31x16.anim", 0));
    // Each replay of the progress shimmer starts and ends on the plain bar,
    // so the once-a-second replays do not flicker.
    for(const char* bar : {"progress_bar_orvo_71x1.anim", "progress_bar_rest_71x1.anim"}) {
        // Matching first and last frames make the replay seamless. Frame 30 must differ from them
        // so the shimmer is not a still bar.
        EXPECT_EQ(frame(root + bar, 0), frame(root + bar, 59)) << bar;
        EXPECT_NE(frame(root + bar, 30), frame(root + bar, 59)) << bar;
    }
}

TEST_F(AssetGen, SoundsAreCleanMonoWavs) {
    for(const auto& [path, r] : rows_) {
        if(r.kind != "sound") continue;
        SCOPED_TRACE(path);
        std::vector<uint8_t> wav = read_file(out() / r.file);
        // The 44-byte header plus 441 two-byte samples is the floor, which is 10 ms at 44100 Hz.
        // This also guarantees the eight samples read at each end below.
        ASSERT_GT(wav.size(), 44u + 2 * 441u);  // at least 10 ms
        // Little-endian readers of the WAV header fields.
        auto u16 = [&](size_t at) { return static_cast<uint16_t>(wav[at] | wav[at + 1] << 8); };
        auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
        EXPECT_EQ(0, std::memcmp(wav.data(), "RIFF", 4));
        EXPECT_EQ(0, std::memcmp(wav.data() + 8, "WAVEfmt ", 8));
        EXPECT_EQ(u16(20), 1);       // PCM
        EXPECT_EQ(u16(22), 1);       // mono
        EXPECT_EQ(u32(24), 44100u);  // sample rate
        EXPECT_EQ(u16(34), 16);      // bits
        // The data size must cover the rest of the file. This rules out any chunk after the
        // canonical 44-byte header, so the fixed offsets hold.
        EXPECT_EQ(u32(40), wav.size() - 44);
        std::vector<int> samples;
        // Samples start at byte 44. A lone trailing byte is not read as a sample.
        for(size_t at = 44; at + 1 < wav.size(); at += 2)
            samples.push_back(static_cast<int16_t>(u16(at)));
        int peak = 0;
        for(int s : samples)
            peak = std::max(peak, std::abs(s));
        // With integer division the peak must stay below 29490 and above 3276.
        EXPECT_LT(peak, 32767 * 9 / 10);  // headroom, no clipping
        EXPECT_GT(peak, 32767 / 10);      // audible
        // Both ends ramp from and to silence: no click.
        for(size_t i = 0; i < 8; ++i) {
            // The allowed size grows by 256 per step: below 256 for the first sample and below
            // 2048 for the eighth. The same bound applies counting inward from the end.
            EXPECT_LT(std::abs(samples[i]), 256 * static_cast<int>(i + 1)) << "start " << i;
            EXPECT_LT(std::abs(samples[samples.size() - 1 - i]), 256 * static_cast<int>(i + 1))
                << "end " << i;
        }
        // Besides the ramp bound, the outermost samples must be exactly zero.
        EXPECT_EQ(samples.front(), 0);
        EXPECT_EQ(samples.back(), 0);
    }
}

TEST_F(AssetGen, RunsAreByteForByteTheSame) {
    std::vector<asset_gen::GeneratedAsset> generated;
    std::string error;
    fs::path again = dir_->path() / "again";
    // A second full run from the same sources into a separate folder. Its output is compared with
    // the suite's run.
    ASSERT_TRUE(asset_gen::generate_assets(ORVO_ASSETS_DIR, again, &generated, &error)) << error;
    // The manifest and contact sheet are compared along with every file the manifest lists.
    std::vector<std::string> files{"manifest.txt", "contact_sheet.png"};
    for(const auto& [path, r] : rows_)
        files.push_back(r.file);
    for(const std::string& file : files) {
        SCOPED_TRACE(file);
        std::vector<uint8_t> first = read_file(out() / file);
        // Missing files read as empty and would compare equal, so the first run's file must have
        // content.
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(first == read_file(again / file));
    }
}

// No fixture is used, since these cases need no generated output. Each broken text must be
// rejected, and its error must contain the given fragment.
TEST(AssetGenSources, BrokenSourcesAreReported) {
    test::TempDir dir;
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"#.\n..\n", "palette"},
        {"palette .=00000000\n..\n.\n", "row 1"},
        {"palette .=00000000\n.x\n", "'x'"},
        {"palette .=0000\n..\n", "bad palette entry"},
    };
    for(const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(asset_gen::parse_pixel_map(c.text, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A missing source stops the run with its name.
    std::vector<asset_gen::GeneratedAsset> generated;
    std::string error;
    // A sources folder that does not exist makes the run fail, and its error must name
    // header_orvo_39x16.txt.
    EXPECT_FALSE(
        asset_gen::generate_assets(dir.path() / "nothing", dir.path() / "out", &generated, &error));
    EXPECT_NE(error.find("header_orvo_39x16.txt"), std::string::npos) << error;
}

}  // namespace
