// The toolbox helpers that need no card: paths, numbers, run-length
// compression, properties, colours and the filter step.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "color.h"
#include "compress_rle.h"
#include "dsp.h"
#include "path.h"
#include "property.h"
#include "strint.h"
#include "test_runtime.h"

namespace {

// Applies a ToviString editor such as path_append to a copy of text with arg. The result comes
// back as a std::string, and the copy is freed.
std::string with_string(const char* text, void (*edit)(ToviString*, const char*), const char* arg) {
    ToviString* string = tovi_string_alloc_set_str(text);
    edit(string, arg);
    std::string result = tovi_string_get_cstr(string);
    tovi_string_free(string);
    return result;
}

TEST(ToolboxPath, AppendConcatAndCleanupJoinWithOneSeparator) {
    // Both parts are trimmed of spaces, tabs and newlines, repeated separators become one, and the
    // trailing slash is dropped.
    EXPECT_EQ(with_string("/ext/", path_append, "/a/b/"), "/ext/a/b");
    EXPECT_EQ(with_string(" /ext//\n", path_append, "\tx "), "/ext/x");
    ToviString* out = tovi_string_alloc();
    path_concat("/ext", "x.json", out);
    EXPECT_STREQ(tovi_string_get_cstr(out), "/ext/x.json");
    tovi_string_set_str(out, " /ext/a/// \r\n");
    path_cleanup(out);
    EXPECT_STREQ(tovi_string_get_cstr(out), "/ext/a");
    tovi_string_free(out);
}

// With no slash, dirname gives the whole input ("file"); a top-level entry ("/top") gives an empty
// dirname and leaves the filename buffer unchanged. Only the last dot counts ("x.tar.ths" keeps
// "x.tar"), and a dot in a folder name ("a.b") is no extension.
TEST(ToolboxPath, ExtractionsFollowTheLastSeparatorAndDot) {
    struct Case {
        const char* path;
        const char* dirname;
        const char* filename;
        const char* filename_trimmed;
        const char* no_ext;
        const char* extension;  // "" when the buffer stays unchanged
    };
    const Case cases[] = {
        {"/ext/a/b.txt", "/ext/a", "b.txt", "b", "b", ".txt"},
        {"file", "file", "file", "file", "file", ""},
        {"/ext/a.b/c", "/ext/a.b", "c", "c", "c", ""},
        {"/ext/x.tar.ths", "/ext", "x.tar.ths", "x.tar", "x.tar", ".ths"},
        {"/top", "", "(unchanged)", "(unchanged)", "top", ""},
    };
    ToviString* path = tovi_string_alloc();
    ToviString* out = tovi_string_alloc();
    for(const Case& c : cases) {
        tovi_string_set_str(path, c.path);
        path_extract_dirname(c.path, out);
        EXPECT_STREQ(tovi_string_get_cstr(out), c.dirname) << c.path;
        tovi_string_set_str(out, "(unchanged)");
        path_extract_filename(path, out, false);
        EXPECT_STREQ(tovi_string_get_cstr(out), c.filename) << c.path;
        tovi_string_set_str(out, "(unchanged)");
        path_extract_filename(path, out, true);
        EXPECT_STREQ(tovi_string_get_cstr(out), c.filename_trimmed) << c.path;
        // out still holds the previous result here, so these rows also check that it is
        // overwritten.
        path_extract_filename_no_ext(c.path, out);
        EXPECT_STREQ(tovi_string_get_cstr(out), c.no_ext) << c.path;
        // The buffer starts empty each row, so "" means no extension was written.
        char ext[8] = "";
        path_extract_extension(path, ext, sizeof(ext));
        EXPECT_STREQ(ext, c.extension) << c.path;
    }
    tovi_string_set_str(path, "/ext/a.longextension");
    // A five-byte buffer holds four characters plus the terminator, hence ".lon".
    char ext[5] = "";
    path_extract_extension(path, ext, sizeof(ext));
    EXPECT_STREQ(ext, ".lon");
    tovi_string_free(out);
    tovi_string_free(path);
}

// Base 0 picks the base from the prefix: 0x is hex, a leading 0 is octal, 0b is binary. Consumed
// counts leading whitespace and sign, so " \t\n+42xyz" uses 3+1+2=6. A prefix with no digits
// ("0x") counts as absent.
TEST(ToolboxStrint, UnsignedParsingReportsEachKindOfError) {
    struct Case {
        const char* text;
        uint8_t base;
        StrintParseError error;
        uint32_t value;
        size_t consumed;
    };
    const Case cases[] = {
        {"0x1F", 0, StrintParseNoError, 31, 4},
        {"010", 0, StrintParseNoError, 8, 3},
        {"0b101", 0, StrintParseNoError, 5, 5},
        {"0", 0, StrintParseNoError, 0, 1},
        {" \t\n+42xyz", 10, StrintParseNoError, 42, 6},
        {"ff", 16, StrintParseNoError, 255, 2},
        {"0x10", 10, StrintParseNoError, 10, 4},
        {"4294967295", 0, StrintParseNoError, 4294967295u, 10},
        {"-1", 0, StrintParseSignError, 0, 0},
        {"+-1", 0, StrintParseSignError, 0, 0},
        {"4294967296", 0, StrintParseOverflowError, 0, 0},
        {"x", 0, StrintParseAbsentError, 0, 0},
        {"0x", 0, StrintParseAbsentError, 0, 0},
        {"", 0, StrintParseAbsentError, 0, 0},
    };
    for(const Case& c : cases) {
        // Preset to 12345 so the failing rows can check that nothing was written.
        uint32_t value = 12345;
        char* end = nullptr;
        EXPECT_EQ(strint_to_uint32(c.text, &end, &value, c.base), c.error) << c.text;
        if(c.error == StrintParseNoError) {
            EXPECT_EQ(value, c.value) << c.text;
            // end points just past the last digit used, so its distance from the start is the
            // number of characters consumed.
            EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << c.text;
        } else {
            EXPECT_EQ(value, 12345u) << c.text;
        }
    }
}

// The range is -2^31 to 2^31-1, so 2147483648 overflows only without a minus sign. A sign combines
// with a base prefix: "-0x10" gives -16.
TEST(ToolboxStrint, SignedParsingHasAnAsymmetricLimit) {
    int32_t value = 0;
    EXPECT_EQ(strint_to_int32("-2147483648", nullptr, &value, 0), StrintParseNoError);
    EXPECT_EQ(value, INT32_MIN);
    EXPECT_EQ(strint_to_int32("2147483648", nullptr, &value, 0), StrintParseOverflowError);
    EXPECT_EQ(strint_to_int32("-2147483649", nullptr, &value, 0), StrintParseOverflowError);
    EXPECT_EQ(strint_to_int32("-0x10", nullptr, &value, 0), StrintParseNoError);
    EXPECT_EQ(value, -16);
    EXPECT_EQ(strint_to_int32("--1", nullptr, &value, 0), StrintParseSignError);
}

std::vector<uint8_t> rle(const std::vector<uint8_t>& source, size_t blk_size, bool* ok = nullptr) {
    // Twice the source plus eight bytes is room enough for every source used here. length starts
    // at 99 so an unwritten length would show.
    std::vector<uint8_t> out(source.size() * 2 + 8);
    size_t length = 99;
    bool done =
        rle_compress(source.data(), source.size(), out.data(), out.size(), blk_size, &length);
    if(ok) *ok = done;
    out.resize(length);
    return out;
}

// A header with the high bit clear is a run: its low seven bits count repeats of the one block
// that follows. With the bit set, that many literal blocks follow. In {1,2,2,2,2,2,3}, five 2s
// become 0x05,2 between two one-byte literal groups, while three 2s or two 1s stay inside a
// literal group. With blk_size 2, three (1,2) pairs are 0x03 and the pair 9,9 is one literal
// block.
TEST(ToolboxRle, RunsAndLiteralGroupsHaveTheirHeaders) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        Bytes source;
        size_t blk_size;
        Bytes expected;
    };
    const Case cases[] = {
        {{7, 7, 7, 7, 7}, 1, {0x05, 7}},
        {{1, 2, 3}, 1, {0x83, 1, 2, 3}},
        {{1, 1, 2}, 1, {0x83, 1, 1, 2}},
        {{1, 2, 2, 2, 2, 2, 3}, 1, {0x81, 1, 0x05, 2, 0x81, 3}},
        {{1, 2, 2, 2, 3}, 1, {0x85, 1, 2, 2, 2, 3}},
        {{1, 2, 1, 2, 1, 2, 9, 9}, 2, {0x03, 1, 2, 0x81, 9, 9}},
    };
    for(const Case& c : cases) {
        EXPECT_EQ(rle(c.source, c.blk_size), c.expected);
    }
}

TEST(ToolboxRle, ASolidFrontFrameCompressesToFortyBytes) {
    // 72 x 16 pixels of three bytes: nine runs of 127 and one of 9.
    std::vector<uint8_t> frame(72 * 16 * 3);
    for(size_t index = 0; index < frame.size(); index += 3) {
        frame[index] = 0x10;
        frame[index + 1] = 0x20;
        frame[index + 2] = 0x30;
    }
    // 1152 pixels: 9×127=1143 plus 9. Each run is one header plus three bytes, so ten runs make 40
    // bytes and the last header sits at 9×4=36.
    std::vector<uint8_t> out = rle(frame, 3);
    ASSERT_EQ(out.size(), 40u);
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(out[36], 9);
}

TEST(ToolboxRle, LongLiteralsSplitAndATooSmallDestinationFails) {
    std::vector<uint8_t> ramp(200);
    for(size_t index = 0; index < ramp.size(); index++)
        ramp[index] = static_cast<uint8_t>(index);
    // Literal groups hold at most 127 blocks, so 200 distinct bytes split into 127+73, each with a
    // header: 202 bytes, the second header at 1+127=128.
    std::vector<uint8_t> out = rle(ramp, 1);
    ASSERT_EQ(out.size(), 202u);
    EXPECT_EQ(out[0], 0x80 | 127);
    EXPECT_EQ(out[128], 0x80 | 73);

    // 201 bytes is one short of the 202 needed, so the call returns false and sets length to 0.
    // The smaller call after it is expected to stop the system through tovi_check instead.
    std::vector<uint8_t> dest(201);
    size_t length = 5;
    EXPECT_FALSE(rle_compress(ramp.data(), ramp.size(), dest.data(), dest.size(), 1, &length));
    EXPECT_EQ(length, 0u);
    EXPECT_CRASH(rle_compress(ramp.data(), 10, dest.data(), 10, 1, &length), "tovi_check failed");
}

TEST(ToolboxProperty, KeyPartsAreJoinedAndTheValueFormatted) {
    std::vector<std::string> lines;
    // In order: key buffer, value buffer, output callback, key separator, the last flag, and the
    // callback context; the flag starts false and is set through ctx.last below.
    PropertyValueContext ctx = {tovi_string_alloc(),
                                tovi_string_alloc(),
                                [](const char* key, const char* value, bool last, void* context) {
                                    static_cast<std::vector<std::string>*>(context)->push_back(
                                        std::string(key) + "=" + value + (last ? "!" : ""));
                                },
                                '.',
                                false,
                                &lines};
    // The count tells how many key parts precede the format arguments; the parts are joined with
    // '.' and 87 is formatted as "87%". With a null format, the argument after the one key part is
    // used as the value as it is.
    property_value_out(&ctx, "%d%%", 2, "power", "battery", 87);
    ctx.last = true;
    property_value_out(&ctx, nullptr, 1, "model", "ORVO Bar");
    EXPECT_EQ(lines, (std::vector<std::string>{"power.battery=87%", "model=ORVO Bar!"}));
    tovi_string_free(ctx.key);
    tovi_string_free(ctx.value);
}

TEST(ToolboxNumbers, LowPassAndColours) {
    // Three quarters of 10 plus a quarter of 0 gives 7.5.
    EXPECT_FLOAT_EQ(dsp_low_pass(10.0f, 0.0f, 0.25f), 7.5f);
    // Splits 0xRRGGBB into its three bytes. A value wider than 24 bits stops the system.
    Color color = color_hex_to_rgb(0x123456);
    EXPECT_EQ(color.r, 0x12);
    EXPECT_EQ(color.g, 0x34);
    EXPECT_EQ(color.b, 0x56);
    EXPECT_CRASH(color_hex_to_rgb(0x1000000), "tovi_check failed");
}

}  // namespace
