// The session kit: sounds found in WAV files written here (and by sox from
// the card's own sounds), goldens compared on small pictures, the lights'
// answer parsed, and both screens taken from the real simulator.

#include "session_kit.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "png_read.h"
#include "screen_image.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// ---- Sounds ----

// Loud samples that never repeat a reference by chance.
std::vector<int16_t> noise(size_t count, uint32_t seed) {
    std::vector<int16_t> samples(count);
    for(int16_t& sample : samples) {
        // A linear congruential step modulo 2^32 through unsigned wraparound; the high 16 bits are
        // taken because the low bits of such a generator repeat with short periods.
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<int16_t>((seed >> 16) | 1);  // odd: never silent
    }
    return samples;
}

void append(std::vector<int16_t>& to, const std::vector<int16_t>& samples) {
    to.insert(to.end(), samples.begin(), samples.end());
}

// As the device plays it: the half-buffer's rest stays silent.
void append_padded(std::vector<int16_t>& to, const std::vector<int16_t>& samples) {
    append(to, samples);
    // Rounds the length up to the next multiple of 2048 with zeros: 5000 samples become (5000 +
    // 2047) / 2048 * 2048 = 6144, while a length already on a boundary, such as 2048, stays as it
    // is.
    to.resize((to.size() + 2047) / 2048 * 2048, 0);
}

// The defaults are the stereo 16-bit 44100 Hz files that sounds_heard accepts; changing rate or
// bits gives a header it refuses.
struct WavFormat {
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
};

// Little-endian, low byte first, as RIFF headers and PCM samples require.
void put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value & 0xFFFF));
    put16(out, static_cast<uint16_t>(value >> 16));
}

// Every sample in each channel, as the simulator's sink writes it; `other`
// replaces the second channel's samples when given.
void write_wav(const fs::path& path,
               const std::vector<int16_t>& samples,
               WavFormat format = {},
               const std::vector<int16_t>* other = nullptr) {
    // Frames are interleaved, first channel then second, so each stereo frame is 4 bytes; `other`
    // must hold at least as many samples as `samples`, and mono ignores it.
    std::string data;
    for(size_t index = 0; index < samples.size(); index++) {
        put16(data, static_cast<uint16_t>(samples[index]));
        if(format.channels == 2)
            put16(data, static_cast<uint16_t>(other ? (*other)[index] : samples[index]));
    }
    // Bytes per frame, e.g. 2 channels * 16 bits / 8 = 4; the data above is always 16-bit, and
    // only the header fields follow `format`.
    const uint16_t block = static_cast<uint16_t>(format.channels * format.bits / 8);
    std::string file = "RIFF";
    // The RIFF size counts everything after it: "WAVE" (4), the fmt chunk header (8) and body
    // (16), and the data chunk header (8), which makes 36, plus the samples.
    put32(file, static_cast<uint32_t>(36 + data.size()));
    file += "WAVEfmt ";
    put32(file, 16);
    // Format tag 1 is uncompressed PCM, after a 16-byte fmt chunk.
    put16(file, 1);
    put16(file, format.channels);
    put32(file, format.rate);
    // Byte rate is rate times frame size, e.g. 44100 * 4 = 176400 per second for the default.
    put32(file, format.rate * block);
    put16(file, block);
    put16(file, format.bits);
    file += "data";
    put32(file, static_cast<uint32_t>(data.size()));
    file += data;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when the function returns.
    std::ofstream(path, std::ios::binary) << file;
}

// The parameter is the channel count written into the WAV file.
class SessionKitSounds : public testing::TestWithParam<uint16_t> {};

TEST_P(SessionKitSounds, FindsEachSoundInOrderPastSilenceCutsAndOtherAudio) {
    test::TempDir dir;
    const std::vector<int16_t> a = noise(5000, 1);
    const std::vector<int16_t> b = noise(1000, 2);  // shorter than a half
    std::vector<int16_t> c(100, 0);                 // starts silent
    append(c, noise(2900, 3));
    // "never" is not in the recording and must not be reported; c's leading 100 silent samples
    // still count as part of its start.
    const std::vector<test::ReferenceSound> references = {
        {"a", a}, {"b", b}, {"c", c}, {"never", noise(3000, 4)}};

    // With padding, a fills 6144 samples, then 4096 silent ones bring the next write to 10240; a's
    // first 2048 samples end at 12288; b pads from 1000 to 2048 and ends at 14336; the unknown
    // 2048 samples put c at 16384.
    std::vector<int16_t> played;
    append_padded(played, a);                                           // 0
    played.resize(played.size() + 4096, 0);                             // silence
    append(played, std::vector<int16_t>(a.begin(), a.begin() + 2048));  // 10240, cut off
    append_padded(played, b);                                           // 12288
    append(played, noise(2048, 5));                                     // no reference
    append_padded(played, c);                                           // 16384
    const fs::path wav = dir.path() / "audio.wav";
    write_wav(wav, played, {.channels = GetParam()});

    std::vector<test::HeardSound> heard;
    std::string error;
    ASSERT_TRUE(test::sounds_heard(wav.string(), references, heard, error)) << error;
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"a", 0}, {"a", 10240}, {"b", 12288}, {"c", 16384}};
    ASSERT_EQ(heard.size(), expected.size());
    for(size_t index = 0; index < expected.size(); index++) {
        SCOPED_TRACE(index);
        EXPECT_EQ(heard[index].name, expected[index].first);
        // Starts are in frames at 44100 Hz, the same for mono and stereo, e.g. 10240 / 44100 ≈
        // 0.232 s.
        EXPECT_DOUBLE_EQ(heard[index].start_seconds, expected[index].second / 44100.0);
    }
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, SessionKitSounds, testing::Values(1, 2));

TEST(SessionKitSoundErrors, RefusesWhatItCannotRead) {
    test::TempDir dir;
    const std::vector<int16_t> sound = noise(3000, 7);
    const std::vector<int16_t> other = noise(3000, 8);
    const std::vector<test::ReferenceSound> good = {{"sound", sound}};
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> write;  // nothing: no file
        std::vector<test::ReferenceSound> references;
        const char* error;
    };
    // Each case must fail, and its error must contain the given text.
    const std::vector<Case> cases = {
        {"no file", nullptr, good, "cannot read"},
        {"no WAV", [](const fs::path& p) { std::ofstream(p) << "RIFF but no wave"; }, good,
         "no WAV file"},
        {"48 kHz", [&](const fs::path& p) { write_wav(p, sound, {.rate = 48000}); }, good,
         "not 16-bit 44100 Hz"},
        {"8-bit", [&](const fs::path& p) { write_wav(p, sound, {.bits = 8}); }, good,
         "not 16-bit 44100 Hz"},
        {"channels differ", [&](const fs::path& p) { write_wav(p, sound, {}, &other); }, good,
         "the channels differ at frame 0"},
        {"silent reference",
         [&](const fs::path& p) { write_wav(p, sound); },
         {{"sound", sound}, {"hush", std::vector<int16_t>(100, 0)}},
         "hush is silent"},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path wav = dir.path() / (std::string(c.what) + ".wav");
        // A null writer leaves the path absent, for the unreadable-file case.
        if(c.write) c.write(wav);
        std::vector<test::HeardSound> heard;
        std::string error;
        EXPECT_FALSE(test::sounds_heard(wav.string(), c.references, heard, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A missing .snd file gives an empty optional instead of a reference.
    EXPECT_FALSE(test::sound_load_snd((dir.path() / "none.snd").string(), "none"));
}

// The card's own sounds, made into one WAV file by sox as the sink writes it
// (two channels), one after the other.
TEST(SessionKitCardSounds, AreFoundInAWavFileThatSoxWrote) {
    // `command -v` exits non-zero when sox cannot be found, which skips the test rather than
    // failing it.
    if(system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    const std::string sounds = std::string(ORVOBAR_CARD_CONTENT) + "/apps_assets/orvo/sounds/";
    std::optional<test::ReferenceSound> tick =
        test::sound_load_snd(sounds + "countdown_tick.snd", "tick");
    std::optional<test::ReferenceSound> finish =
        test::sound_load_snd(sounds + "countdown_finish.snd", "finish");
    ASSERT_TRUE(tick && finish);
    test::TempDir dir;
    const std::string wav = (dir.path() / "audio.wav").string();
    // The .snd files are read as headerless signed 16-bit little-endian mono at 44100 Hz, and sox
    // joins the two inputs one after the other; -c 2 then makes the output stereo, like the sink's
    // files.
    const std::string raw = "-t raw -r 44100 -e signed -b 16 -c 1 -L ";
    const std::string command = "sox " + raw + sounds + "countdown_tick.snd " + raw + sounds +
                                "countdown_finish.snd -c 2 " + wav + " 2>&1";
    ASSERT_EQ(system(command.c_str()), 0) << command;

    std::vector<test::HeardSound> heard;
    std::string error;
    ASSERT_TRUE(test::sounds_heard(wav, {*tick, *finish}, heard, error)) << error;
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].name, "tick");
    EXPECT_DOUBLE_EQ(heard[0].start_seconds, 0);
    EXPECT_EQ(heard[1].name, "finish");
    // sox adds nothing between the inputs, so finish starts exactly tick's length later, in frames
    // at 44100 Hz.
    EXPECT_DOUBLE_EQ(heard[1].start_seconds, tick->samples.size() / 44100.0);
}

// ---- Goldens ----

constexpr int kWidth = 8;
constexpr int kHeight = 4;
// 8 * 4 = 32 pixels, the "of 32" in the cases and messages below.
constexpr size_t kPixels = kWidth * kHeight;

// The image is RGB, with each byte 40 + 5 * index wrapped to 8 bits (byte 43 is 255, byte 44 is
// 4), so neighbouring pixels and columns differ and any shift is visible.
sim::ScreenImage picture() {
    sim::ScreenImage image{kWidth, kHeight, 3, {}};
    for(size_t index = 0; index < kPixels * 3; index++)
        image.pixels.push_back(static_cast<uint8_t>(40 + index * 5));
    return image;
}

// An ASSERT in a helper returns only from the helper; the calling test goes on after a failed
// write.
void write_png(const sim::ScreenImage& image, const fs::path& path) {
    std::string error;
    ASSERT_TRUE(sim::screen_image_write_png(image, path.string(), error)) << error;
}

class SessionKitGoldens : public testing::Test {
protected:
    // Failure pictures go to this test's folder, and any regeneration setting inherited from the
    // environment is cleared so comparisons are not turned into writes.
    void SetUp() override {
        setenv("ORVO_GOLDEN_FAILURES_DIR", failures().c_str(), 1);
        unsetenv("ORVO_REGEN_GOLDENS");
        fs::create_directories(goldens());
        // Every test starts with the same fresh "screen" golden.
        write_png(picture(), goldens() / "screen.png");
    }
    void TearDown() override {
        // The variables are process-wide, so they are removed before later tests run.
        unsetenv("ORVO_GOLDEN_FAILURES_DIR");
        unsetenv("ORVO_REGEN_GOLDENS");
    }
    fs::path goldens() const { return dir.path() / "goldens"; }
    fs::path failures() const { return dir.path() / "failures"; }
    fs::path shot() const { return dir.path() / "shot.png"; }

    test::TempDir dir;
};

TEST_F(SessionKitGoldens, ToleranceCountsPixelsThatDifferByMoreThanTheChannelDelta) {
    struct Case {
        const char* what;
        int changed;  // pixels, from the first
        int delta;    // added to their green
        test::Tolerance tolerance;
        bool matches;
    };
    // The tolerance is a fraction of pixels followed by a channel delta, as these cases use it.
    const Case cases[] = {
        {"the same picture, exactly", 0, 0, {}, true},
        {"one channel a little off, exactly", 1, 3, {}, false},
        {"one channel a little off, within the delta", 1, 3, {0, 3}, true},
        {"one channel a little off, past the delta", 1, 3, {0, 2}, false},
        {"one pixel of 32 far off, 3% allowed", 1, 100, {0.03, 10}, false},
        {"one pixel of 32 far off, 4% allowed", 1, 100, {0.04, 10}, true},
        {"half the picture far off, 49% allowed", 16, 100, {0.49, 10}, false},
        {"a darker channel counts as well", 1, -30, {0, 29}, false},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::ScreenImage shown = picture();
        // The delta goes to the green byte of the first `changed` pixels. One pixel of 32 is
        // 3.125%, so 3% fails and 4% passes, and 16 pixels are 50%, past 49%.
        for(int pixel = 0; pixel < c.changed; pixel++)
            shown.pixels[pixel * 3 + 1] += c.delta;
        write_png(shown, shot());
        EXPECT_EQ(static_cast<bool>(
                      test::matches_golden(shot(), goldens().string(), "screen", c.tolerance)),
                  c.matches);
    }
}

// A shift matches only when its size is within max_shift_x. Shift 2 matching with a limit of 2
// shows that the black columns brought in are left out of the comparison.
TEST_F(SessionKitGoldens, AShiftWithinTheToleranceMatchesAndTheUncoveredColumnsAreNotCompared) {
    struct Case {
        int shift;      // columns the shown picture is moved right by
        int max_shift;  // the tolerance's
        bool matches;
    };
    const Case cases[] = {
        {0, 0, true},  {2, 0, false},  {2, 1, false}, {2, 2, true},
        {-3, 3, true}, {-3, 2, false}, {1, 3, true},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " within " << c.max_shift);
        const sim::ScreenImage golden = picture();
        sim::ScreenImage shown = golden;
        // The columns that come in from outside are black.
        for(int y = 0; y < kHeight; y++) {
            for(int x = 0; x < kWidth; x++) {
                // The source column: for shift 2, x = 0 and 1 read from -2 and -1 and turn black,
                // and x = 2 shows golden column 0.
                const int from = x - c.shift;
                for(int channel = 0; channel < 3; channel++) {
                    shown.pixels[(y * kWidth + x) * 3 + channel] =
                        from >= 0 && from < kWidth
                            ? golden.pixels[(y * kWidth + from) * 3 + channel]
                            : 0;
                }
            }
        }
        write_png(shown, shot());
        test::Tolerance tolerance;
        tolerance.max_shift_x = c.max_shift;
        EXPECT_EQ(static_cast<bool>(
                      test::matches_golden(shot(), goldens().string(), "screen", tolerance)),
                  c.matches);
    }
}

TEST_F(SessionKitGoldens, AMismatchLeavesTheActualPictureAndADiffAndSaysWhere) {
    sim::ScreenImage shown = picture();
    // Pixel (5, 1) is number 1 * 8 + 5 = 13, and its red byte drops from 235 to 0.
    shown.pixels[(1 * kWidth + 5) * 3] = 0;  // pixel (5, 1)
    write_png(shown, shot());
    testing::AssertionResult result = test::matches_golden(shot(), goldens().string(), "screen");
    ASSERT_FALSE(result);
    const fs::path actual = failures() / "screen_actual.png";
    const fs::path diff = failures() / "screen_diff.png";
    const std::string message = result.message();
    // The message gives the count of differing pixels and the paths of `<name>_actual.png` and
    // `<name>_diff.png` in the failures folder.
    EXPECT_NE(message.find("1 of 32 pixels"), std::string::npos) << message;
    EXPECT_NE(message.find(actual.string()), std::string::npos) << message;
    EXPECT_NE(message.find(diff.string()), std::string::npos) << message;

    std::optional<test::Png> written = test::read_png(actual.string(), SPNG_FMT_RGB8);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pixels, shown.pixels);
    std::optional<test::Png> marked = test::read_png(diff.string(), SPNG_FMT_RGB8);
    ASSERT_TRUE(marked);
    // Only the differing pixel may be pure red in the diff picture.
    for(size_t pixel = 0; pixel < kPixels; pixel++) {
        const uint8_t* rgb = &marked->pixels[pixel * 3];
        const bool red = rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 0;
        EXPECT_EQ(red, pixel == 1 * kWidth + 5) << "pixel " << pixel;
    }
}

TEST_F(SessionKitGoldens, AMissingOrDifferentlySizedGoldenFails) {
    write_png(picture(), shot());
    // A missing golden fails, names the variable that regenerates goldens, and still leaves the
    // actual picture for inspection.
    testing::AssertionResult missing = test::matches_golden(shot(), goldens().string(), "other");
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("ORVO_REGEN_GOLDENS=1"), std::string::npos);
    EXPECT_TRUE(fs::exists(failures() / "other_actual.png"));

    // 16x2 has the same 32 pixels and bytes as the golden, so only the size differs, and the
    // message reports it.
    sim::ScreenImage wider = picture();
    wider.width = kWidth * 2;
    wider.height = kHeight / 2;
    write_png(wider, shot());
    testing::AssertionResult sized = test::matches_golden(shot(), goldens().string(), "screen");
    EXPECT_FALSE(sized);
    EXPECT_NE(std::string(sized.message()).find("16x2"), std::string::npos) << sized.message();

    // A shot that cannot be read fails too.
    EXPECT_FALSE(
        test::matches_golden((dir.path() / "none.png").string(), goldens().string(), "screen"));
}

TEST_F(SessionKitGoldens, RegeneratingWritesTheGoldenInstead) {
    sim::ScreenImage shown = picture();
    shown.pixels[0] = 0;
    write_png(shown, shot());
    // With regeneration on, the shot becomes the golden and the check passes, both in a new folder
    // and over the existing "screen" golden, which differs.
    setenv("ORVO_REGEN_GOLDENS", "1", 1);
    EXPECT_TRUE(test::matches_golden(shot(), (goldens() / "new").string(), "screen"));
    EXPECT_TRUE(test::matches_golden(shot(), goldens().string(), "screen"));
    unsetenv("ORVO_REGEN_GOLDENS");
    // Once regeneration is off, both goldens now equal the shot, so no failures folder is ever
    // made.
    test::expect_matches_golden(shot(), (goldens() / "new").string(), "screen");
    test::expect_matches_golden(shot(), goldens().string(), "screen");
    EXPECT_FALSE(fs::exists(failures()));
}

// ---- Status lights ----

TEST(SessionKitLights, ParsesTheLightsAnswer) {
    struct Case {
        const char* answer;
        bool parsed;
        test::StatusLights lights;
    };
    // Fields come in a fixed order; bytes are two-digit hex (case-free) equal to preset, b, g and
    // r; values stay within 0 to 255; commands fits 64 bits; nothing may follow it, and a trailing
    // newline is allowed.
    const Case cases[] = {
        {"preset 0 b 0 g 0 r 0 bytes 00 00 00 00 commands 0\n", true, {0, 0, 0, 0, 0}},
        {"preset 1 b 0 g 0 r 150 bytes 01 00 00 96 commands 1", true, {1, 0, 0, 150, 1}},
        {"preset 255 b 10 g 171 r 255 bytes ff 0a AB ff commands 18446744073709551615\n",
         true,
         {255, 10, 171, 255, UINT64_MAX}},
        {"", false, {}},
        {"error: no coprocessor", false, {}},
        {"preset 1 b 0 g 0 r 150 bytes 01 00 00 97 commands 1", false, {}},  // bytes disagree
        {"preset 256 b 0 g 0 r 0 bytes 00 00 00 00 commands 0", false, {}},
        {"preset -1 b 0 g 0 r 0 bytes ff 00 00 00 commands 0", false, {}},
        {"preset 1 b 0 g 0 r 0 bytes 1 00 00 00 commands 0", false, {}},
        {"preset 1 g 0 b 0 r 0 bytes 01 00 00 00 commands 0", false, {}},  // order
        {"preset 0 b 0 g 0 r 0 bytes 00 00 00 00 commands", false, {}},
        {"preset 0 b 0 g 0 r 0 bytes 00 00 00 00 commands 1 2", false, {}},
        {"preset 0 b 0 g 0 r 0 bytes 00 00 00 00 commands 18446744073709551616", false, {}},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The fields start at 9, so a parse that skips a field shows up; they are checked only
        // when parsing succeeds.
        test::StatusLights lights{9, 9, 9, 9, 9};
        EXPECT_EQ(test::status_lights_parse(c.answer, lights), c.parsed);
        if(!c.parsed) continue;
        EXPECT_EQ(lights.preset, c.lights.preset);
        EXPECT_EQ(lights.b, c.lights.b);
        EXPECT_EQ(lights.g, c.lights.g);
        EXPECT_EQ(lights.r, c.lights.r);
        EXPECT_EQ(lights.commands, c.lights.commands);
    }
}

// ---- Screens, and the lights, from the real simulator ----

TEST(SessionKitScreens, TakesBothScreensAndReadsTheLightsOfTheSimulator) {
    test::TempDir data;
    const std::string dir = data.path().string();
    const std::string folder = (data.path() / "shots").string();
    test::ScreenShots shots;
    std::string error;
    // With no simulator running, the front capture fails first, and its error names that control.
    EXPECT_FALSE(test::screens_take(dir, folder, "step", shots, error)) << "no simulator yet";
    EXPECT_NE(error.find("screenshot front"), std::string::npos) << error;

    test::SimProcess sim({"--data", dir, "--time-scale", "10"});
    ASSERT_TRUE(sim.started());
    // The 30-second wait ends early if the simulator's output ends.
    ASSERT_TRUE(sim.wait_for_output("Startup complete", 30s)) << sim.output();
    ASSERT_TRUE(test::screens_take(dir, folder, "step", shots, error)) << error;
    // Shots are named `<folder>/<name>_front.png` and `<name>_back.png`.
    EXPECT_EQ(shots.front, folder + "/step_front.png");
    EXPECT_EQ(shots.back, folder + "/step_back.png");
    std::optional<test::Png> front = test::read_png(shots.front, SPNG_FMT_RGB8);
    std::optional<test::Png> back = test::read_png(shots.back, SPNG_FMT_RGB8);
    ASSERT_TRUE(front && back);
    // The front display is 72x16 and the back one 160x80.
    EXPECT_EQ(front->width, 72u);
    EXPECT_EQ(front->height, 16u);
    EXPECT_EQ(back->width, 160u);
    EXPECT_EQ(back->height, 80u);

    test::CtlResult answer = test::run_ctl(dir, "lights");
    ASSERT_EQ(answer.status, 0) << answer.output;
    test::StatusLights lights;
    EXPECT_TRUE(test::status_lights_parse(answer.output, lights)) << answer.output;
}

}  // namespace
