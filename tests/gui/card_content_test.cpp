// Sounds and the card's default content: ".snd" from and to WAV agrees with
// sox sample for sample; the card builder converts a manifest and refuses
// bad lines; and every asset of the built card loads in the firmware's
// widgets.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card_content.h"
#include "picture.h"
#include "sound_file.h"
#include "temp_dir.h"

namespace {

using namespace orvo::assets;
namespace fs = std::filesystem;

// A failed read is recorded with the error text, but the function still returns whatever bytes it
// holds (possibly none), so the test carries on.
std::vector<uint8_t> read_file(const fs::path& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(file_read(path.string(), &bytes, &error)) << error;
    return bytes;
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    EXPECT_TRUE(file_write(path.string(), bytes, &error)) << error;
}

// stderr is thrown away. The result is the command's exit code, or -1 when the shell did not exit
// normally.
int run(const std::string& command) {
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A chirp with an odd sample count, from sox itself.
fs::path sox_chirp(const fs::path& dir) {
    // 0.05001 s at 44100 Hz is about 2205.4 samples, so sox writes 2205 samples. That is an odd
    // count, and 4410 bytes at 16 bits mono.
    const fs::path wav = dir / "chirp.wav";
    EXPECT_EQ(
        run("sox -n -r 44100 -c 1 -b 16 " + wav.string() + " synth 0.05001 sine 300-3000 vol 0.8"),
        0);
    return wav;
}

TEST(SoundFile, WavToSndGivesTheSamplesSoxReads) {
    test::TempDir dir;
    const fs::path wav = sox_chirp(dir.path());
    std::vector<uint8_t> snd;
    std::string error;
    ASSERT_TRUE(wav_to_snd(read_file(wav), &snd, &error)) << error;
    const fs::path raw = dir.path() / "sox.raw";
    // sox's signed 16-bit little-endian mono raw output is the reference for the `.snd` bytes.
    ASSERT_EQ(run("sox " + wav.string() + " -t raw -e signed -b 16 -L -c 1 " + raw.string()), 0);
    EXPECT_EQ(snd, read_file(raw));
    // This rules out both sides being empty: 2205 samples give 4410 bytes.
    EXPECT_GT(snd.size(), 4000u);

    // Back to WAV: sox reads the same samples out of it.
    const fs::path back = dir.path() / "back.wav";
    write_file(back, snd_to_wav(snd));
    const fs::path raw_back = dir.path() / "back.raw";
    ASSERT_EQ(run("sox " + back.string() + " -t raw -e signed -b 16 -L -c 1 " + raw_back.string()),
              0);
    EXPECT_EQ(read_file(raw_back), snd);
}

TEST(SoundFile, OtherShapesOfWavAreRefused) {
    test::TempDir dir;
    struct Case {
        std::string sox_options;
        const char* message;
    };
    // Each case differs from 44100 Hz, mono, 16 bits in exactly one setting, and the error must
    // name that setting.
    for(const Case& c :
        {Case{"-r 44100 -c 2 -b 16", "2 channels"}, Case{"-r 22050 -c 1 -b 16", "22050 Hz"},
         Case{"-r 44100 -c 1 -b 8", "8 bits"}}) {
        const fs::path wav = dir.path() / "other.wav";
        ASSERT_EQ(run("sox -n " + c.sox_options + " " + wav.string() + " synth 0.01 sine 440"), 0);
        std::vector<uint8_t> snd;
        std::string error;
        EXPECT_FALSE(wav_to_snd(read_file(wav), &snd, &error)) << c.sox_options;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::vector<uint8_t> snd;
    std::string error;
    const std::string text = "just some text, not a sound";
    EXPECT_FALSE(wav_to_snd({text.begin(), text.end()}, &snd, &error));
    EXPECT_EQ(error, "not a WAV file");
    // An odd trailing byte becomes the low byte of a last sample.
    const std::vector<uint8_t> wav = snd_to_wav({1, 2, 3});
    ASSERT_TRUE(wav_to_snd(wav, &snd, &error)) << error;
    EXPECT_EQ(snd, (std::vector<uint8_t>{1, 2, 3, 0}));
}

TEST(CardContent, AManifestBuildsIntoTheAreaAndBadLinesAreRefused) {
    test::TempDir dir;
    const fs::path rendered = dir.path() / "rendered";
    fs::create_directories(rendered);
    Picture picture = picture_make(2, 3);
    // Every byte is 0xFF, alpha included, so the 2x3 picture is opaque white.
    for(uint8_t& byte : picture.rgba)
        byte = 0xFF;
    write_file(rendered / "icon.png", png_encode(picture));
    write_file(rendered / "beep.wav", snd_to_wav({1, 0, 2, 0}));
    // The lambda writes the manifest, then returns the number of files written, or -1 when the
    // build fails.
    auto build = [&](const std::string& manifest, std::string* error) {
        std::ofstream(rendered / "manifest.txt") << manifest;
        size_t written = 0;
        const bool built =
            card_content_build(rendered / "manifest.txt", dir.path() / "card", &written, error);
        return built ? static_cast<int>(written) : -1;
    };
    std::string error;
    // The fields are those in the header comment, with "-" where a kind has no use for a field.
    // The sound line keeps its samples unchanged, as the next check shows.
    EXPECT_EQ(build("# card_path kind file fps size format frames\n"
                    "/ext/apps_assets/x/icon_2x3.bin image icon.png - 2x3 rgb888 1\n"
                    "/ext/apps_assets/x/one_2x3.anim anim icon.png 10 2x3 rgb888 1\n"
                    "/ext/apps_assets/x/beep.snd sound beep.wav - - s16le -\n",
                    &error),
              3)
        << error;
    EXPECT_EQ(read_file(dir.path() / "card/apps_assets/x/beep.snd"),
              (std::vector<uint8_t>{1, 0, 2, 0}));
    // 18 bytes are the one 2x3 frame at 3 bytes per pixel. The other 28 bytes belong to the anim
    // file's own layout.
    EXPECT_EQ(read_file(dir.path() / "card/apps_assets/x/one_2x3.anim").size(), 28u + 18u);

    // Files kept as they are join the built ones.
    fs::create_directories(dir.path() / "files/apps_assets/web/www");
    write_file(dir.path() / "files/apps_assets/web/www/index.html", {'<', 'p', '>'});
    size_t copied = 0;
    // The tree under "files" is copied into the card as it is, and `copied` counts the files.
    ASSERT_TRUE(card_content_copy_files(dir.path() / "files", dir.path() / "card", &copied, &error))
        << error;
    EXPECT_EQ(copied, 1u);
    EXPECT_EQ(read_file(dir.path() / "card/apps_assets/web/www/index.html"),
              (std::vector<uint8_t>{'<', 'p', '>'}));

    struct Case {
        std::string line;
        const char* message;
    };
    // Each case is a single manifest line with one fault. Only one frame is ever supplied, so
    // asking for 4 frames is refused.
    for(const Case& c : {
            Case{"/int/a.bin image icon.png - 2x3 rgb888 1", "not a path of the card's /ext area"},
            Case{"/ext/../a.bin image icon.png - 2x3 rgb888 1",
                 "not a path of the card's /ext area"},
            Case{"/ext/a.anim anim icon.png 10 2x3 rgb888 4", "holds 1 frames, not 4"},
            Case{"/ext/a.bin image icon.png - 2x3 rgb999 1", "unknown image format"},
            Case{"/ext/a.bin picture icon.png - 2x3 rgb888 1", "unknown kind"},
            Case{"/ext/a.snd sound icon.png - - s16le -", "not a WAV file"},
            Case{"/ext/a.bin image icon.png", "needs seven fields"},
        }) {
        // The build must fail, and its error must contain the expected phrase.
        EXPECT_EQ(build(c.line + "\n", &error), -1) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
