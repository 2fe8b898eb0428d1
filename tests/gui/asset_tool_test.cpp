// The asset converters: every ".bin" format and the ".anim" file keep the
// pictures they can hold bit for bit, through the library and through the
// orvo-asset command; bad input ends with a message and a non-zero status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_file.h"
#include "bin_image.h"
#include "picture.h"
#include "temp_dir.h"

namespace {

using namespace orvo::assets;
namespace fs = std::filesystem;

// `colours` distinct colours over a 13 x 5 picture (an odd width, so that
// packed rows end inside a byte); alpha below 255 with `alpha`.
Picture make_picture(uint32_t colours, bool alpha, bool gray = false, bool black = false) {
    // A 13 x 5 picture has 65 pixels; pixel i gets colour k = i % colours.
    Picture picture = picture_make(13, 5);
    for(uint32_t i = 0; i < 13 * 5; i++) {
        const uint32_t k = i % colours;
        uint8_t* p = &picture.rgba[i * 4];
        // 37 is odd, so k * 37 + 3 differs for every k below 256, and colours up to 65 stay
        // distinct; with `black` only alpha varies, which suits A8.
        p[0] = static_cast<uint8_t>(black ? 0 : k * 37 + 3);
        p[1] = static_cast<uint8_t>(black ? 0 : gray ? p[0] : k * 11 + 200);
        p[2] = static_cast<uint8_t>(black ? 0 : gray ? p[0] : 255 - k * 5);
        // Alpha k * 19 % 256 gives 0 for k = 0, so with alpha at least one pixel is fully
        // transparent.
        p[3] = static_cast<uint8_t>(alpha ? k * 19 % 256 : 255);
    }
    return picture;
}

struct ToolRun {
    int status;
    std::string output;
};

// Runs the tool built at ORVO_ASSET_TOOL with stderr merged into the output, so error messages are
// captured as well. The status is the exit code, or -1 when the tool ended without exiting
// normally.
ToolRun run_tool(const std::string& arguments) {
    const std::string command = std::string(ORVO_ASSET_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun run{-1, {}};
    char buffer[256];
    size_t n = 0;
    while((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Failures are recorded but not fatal, and an empty picture is returned then, which fails the
// caller's comparison.
Picture read_png(const fs::path& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    Picture picture;
    EXPECT_TRUE(file_read(path, &bytes, &error) && png_decode(bytes, &picture, &error)) << error;
    return picture;
}

void write_png(const fs::path& path, const Picture& picture) {
    std::string error;
    // ASSERT inside a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(file_write(path, png_encode(picture), &error)) << error;
}

TEST(AssetToolTest, BinFormatsKeepWhatTheyCanHold) {
    struct Case {
        BinFormat format;
        Picture picture;
    };
    const std::vector<Case> cases = {
        {BinFormat::RGB888, make_picture(65, false)},
        {BinFormat::ARGB8888, make_picture(65, true)},
        {BinFormat::XRGB8888, make_picture(65, false)},
        {BinFormat::L8, make_picture(65, false, true)},
        {BinFormat::A8, make_picture(65, true, false, true)},
        {BinFormat::I1, make_picture(2, true)},
        {BinFormat::I2, make_picture(4, true)},
        {BinFormat::I4, make_picture(16, false)},
        {BinFormat::I8, make_picture(65, true)},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(bin_format_name(c.format));
        std::vector<uint8_t> bin;
        std::string error;
        ASSERT_TRUE(bin_encode(c.picture, c.format, &bin, &error)) << error;
        // Every encoded file starts with 0x19, and its second byte is the BinFormat value itself.
        EXPECT_EQ(bin[0], 0x19);
        EXPECT_EQ(bin[1], static_cast<uint8_t>(c.format));
        Picture back;
        BinFormat format;
        ASSERT_TRUE(bin_decode(bin, &back, &format, &error)) << error;
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(back, c.picture);
        Picture png;
        // The decoded picture must also survive a PNG round trip unchanged.
        ASSERT_TRUE(png_decode(png_encode(back), &png, &error)) << error;
        EXPECT_EQ(png, c.picture);
    }
    // RGB565 rounds once and then holds.
    std::vector<uint8_t> bin;
    std::string error;
    Picture rounded;
    BinFormat format;
    ASSERT_TRUE(bin_encode(make_picture(65, false), BinFormat::RGB565, &bin, &error));
    ASSERT_TRUE(bin_decode(bin, &rounded, &format, &error));
    std::vector<uint8_t> again;
    ASSERT_TRUE(bin_encode(rounded, BinFormat::RGB565, &again, &error));
    EXPECT_EQ(again, bin);
}

TEST(AssetToolTest, PicturesAFormatWouldChangeAreRefused) {
    struct Case {
        BinFormat format;
        Picture picture;
        const char* message;
    };
    const std::vector<Case> cases = {
        {BinFormat::RGB888, make_picture(3, true), "transparency"},
        {BinFormat::L8, make_picture(3, false), "gray"},
        {BinFormat::I1, make_picture(3, false), "more than 2 colours"},
        {BinFormat::I4, make_picture(17, false), "more than 16 colours"},
        {BinFormat::RGB888, picture_make(0, 0), "size"},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(bin_format_name(c.format));
        std::vector<uint8_t> bin;
        std::string error;
        EXPECT_FALSE(bin_encode(c.picture, c.format, &bin, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // With no format asked for, the choice follows the picture: opaque gives RGB888, transparency
    // gives ARGB8888, and gray gives L8.
    EXPECT_EQ(bin_format_for(make_picture(3, false)), BinFormat::RGB888);
    EXPECT_EQ(bin_format_for(make_picture(3, true)), BinFormat::ARGB8888);
    EXPECT_EQ(bin_format_for(make_picture(3, false, true)), BinFormat::L8);
}

TEST(AssetToolTest, AnimationsKeepTheirFramesThroughTheCommand) {
    test::TempDir dir;
    const fs::path root = dir.path();
    std::vector<Picture> frames;
    for(uint32_t i = 0; i < 11; i++) {
        Picture frame = make_picture(65, false);
        // Only the first byte differs between frames, so a frame out of order changes the decoded
        // list.
        frame.rgba[0] = static_cast<uint8_t>(i);
        frames.push_back(frame);
    }
    // Numbered frames sort by their number: frame_10 after frame_9.
    fs::create_directories(root / "in");
    for(size_t i = 0; i < frames.size(); i++)
        write_png(root / "in" / ("walk_" + std::to_string(i) + ".png"), frames[i]);
    ToolRun run = run_tool("frames2anim " + (root / "in").string() + " " +
                           (root / "a.anim").string() + " --fps 25");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(file_read(root / "a.anim", &bytes, &error));
    // 28 + 11 * 195 = 2173: each 13 x 5 frame is 195 bytes in RGB888.
    EXPECT_EQ(bytes.size(), 28u + 11 * 13 * 5 * 3);
    AnimImageFileHeader header;
    std::vector<Picture> decoded;
    ASSERT_TRUE(anim_decode(bytes, &header, &decoded, &error)) << error;
    EXPECT_EQ(header.fps, 25u);
    EXPECT_EQ(header.bytes_per_pixel, 3u);
    EXPECT_EQ(decoded, frames);

    run = run_tool("anim2frames " + (root / "a.anim").string() + " " + (root / "out").string());
    ASSERT_EQ(run.status, 0) << run.output;
    for(size_t i = 0; i < frames.size(); i++) {
        char name[32];
        // The tool names its frames with three digits: frame_000.png, frame_001.png and so on.
        std::snprintf(name, sizeof(name), "frame_%03zu.png", i);
        EXPECT_EQ(read_png(root / "out" / name), frames[i]) << name;
    }

    // Strips both ways, and gray frames in L8.
    for(const bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "stacked" : "side by side");
        std::vector<Picture> gray;
        for(uint32_t i = 0; i < 4; i++) {
            Picture frame = make_picture(7, false, true);
            // Pixel 1 gets level i in all three channels, so each frame stays gray yet differs
            // from the others.
            frame.rgba[4] = frame.rgba[5] = frame.rgba[6] = static_cast<uint8_t>(i);
            gray.push_back(frame);
        }
        write_png(root / "strip.png", strip_join(gray, stacked));
        // --frame 13x5 cuts the strip back into frames, and --fps 0 is accepted.
        run = run_tool("frames2anim " + (root / "strip.png").string() + " --frame 13x5 " +
                       (root / "g.anim").string() + " --format l8 --fps 0");
        ASSERT_EQ(run.status, 0) << run.output;
        run = run_tool("anim2frames " + (root / "g.anim").string() + " --strip " +
                       (root / "back.png").string() + (stacked ? " --stacked" : ""));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(read_png(root / "back.png"), strip_join(gray, stacked));
        ASSERT_TRUE(file_read(root / "g.anim", &bytes, &error));
        // L8 stores one byte per pixel: 28 + 4 * 65 = 288.
        EXPECT_EQ(bytes.size(), 28u + 4 * 13 * 5);
    }
}

TEST(AssetToolTest, PngAndBinConvertBothWaysThroughTheCommand) {
    test::TempDir dir;
    const fs::path root = dir.path();
    struct Case {
        const char* name;
        Picture picture;
        // Three cases leave the choice to the tool; "i4" forces a format on a 16-colour picture.
        const char* format;  // empty: the tool's choice
        uint8_t stored;
    };
    const std::vector<Case> cases = {
        {"opaque", make_picture(65, false), "", 0x0F},
        {"alpha", make_picture(65, true), "", 0x10},
        {"gray", make_picture(65, false, true), "", 0x06},
        {"i4", make_picture(16, true), "i4", 0x09},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_png(root / "in.png", c.picture);
        ToolRun run =
            run_tool("png2bin " + (root / "in.png").string() + " " + (root / "a.bin").string() +
                     (*c.format ? std::string(" --format ") + c.format : ""));
        ASSERT_EQ(run.status, 0) << run.output;
        std::vector<uint8_t> bin;
        std::string error;
        ASSERT_TRUE(file_read(root / "a.bin", &bin, &error));
        // The format byte the tool wrote, compared with the value the case expects.
        EXPECT_EQ(bin[1], c.stored);
        run = run_tool("bin2png " + (root / "a.bin").string() + " " + (root / "out.png").string());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(read_png(root / "out.png"), c.picture);
    }
}

TEST(AssetToolTest, BadInputEndsWithAMessageAndAFailure) {
    test::TempDir dir;
    const fs::path root = dir.path();
    auto put = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::string error;
        EXPECT_TRUE(file_write(root / name, bytes, &error));
        return (root / name).string();
    };
    const std::string text = put("text.png", {'h', 'e', 'l', 'l', 'o'});
    std::vector<uint8_t> anim;
    std::string error;
    // One 13 x 5 frame makes 28 + 195 = 223 bytes; the extra byte gives the 224 the message
    // reports.
    ASSERT_TRUE(anim_encode({make_picture(3, false)}, 10, AnimFormat::RGB888, &anim, &error));
    anim.push_back(0);
    const std::string long_anim = put("long.anim", anim);
    // Byte 8 opens the fps word, so this file is both one byte too long and set to fps 101; the
    // case expects the fps message.
    anim[8] = 101;
    const std::string fast_anim = put("fast.anim", anim);
    std::vector<uint8_t> bin;
    ASSERT_TRUE(bin_encode(make_picture(3, false), BinFormat::RGB888, &bin, &error));
    // Dropping the last byte leaves a picture shorter than its header promises.
    bin.pop_back();
    const std::string short_bin = put("short.bin", bin);
    write_png(root / "alpha.png", make_picture(3, true));
    // An opaque 13 x 5 picture, which a 5x5 frame size does not divide.
    write_png(root / "odd.png", make_picture(3, false));
    const std::string out = (root / "out").string();

    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    // Status 1 means bad input and status 2 a usage error, such as an unknown format or a missing
    // argument; the directory case relies on root holding no numbered PNG files.
    const std::vector<Case> cases = {
        {"png2bin " + (root / "none.png").string() + " " + out, 1, "cannot open"},
        {"png2bin " + text + " " + out, 1, "not a readable PNG"},
        {"png2bin " + (root / "alpha.png").string() + " " + out + " --format rgb888", 1,
         "transparency"},
        {"bin2png " + short_bin + " " + out, 1, "too short"},
        {"bin2png " + text + " " + out, 1, "not an LVGL image"},
        {"anim2frames " + long_anim + " " + out, 1, "file size 224, the header needs 223"},
        {"anim2frames " + fast_anim + " " + out, 1, "fps 101"},
        {"frames2anim " + (root / "alpha.png").string() + " --frame 13x5 " + out, 1,
         "transparency"},
        {"frames2anim " + (root / "odd.png").string() + " --frame 5x5 " + out, 1,
         "does not hold whole 5x5 frames"},
        {"frames2anim " + (root / "odd.png").string() + " --frame 13x5 " + out + " --fps 101", 1,
         "fps must be at most 100"},
        {"frames2anim " + root.string() + " " + out, 1, "no numbered PNG frames"},
        {"png2bin " + (root / "odd.png").string() + " " + out + " --format rgb999", 2, "usage"},
        {"convert", 2, "usage"},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = run_tool(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

}  // namespace
