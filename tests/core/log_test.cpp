/*
 * Tests the log module: line format, level threshold and names, handlers, raw output, interrupts
 * and misuse. Output is checked in two ways: a LogCapture fixture collects everything written, and
 * two recording handlers store each piece they receive in g_pieces, tagged 'A' or 'B'. The handler
 * tests show that each line is handed over as three pieces, header, message and CRLF, and that
 * handlers are called newest first. The fixture resets the threshold to Info after each test, so a
 * test that changes the level does not affect later ones.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host_kernel.h"
#include "test_runtime.h"
#include "tovi/core/kernel.h"
#include "tovi/core/log.h"

namespace {

// Restores the threshold after each test.
class Log : public testing::Test {
protected:
    // Restores Info, so a threshold set by one test does not hide or show lines in the next.
    void TearDown() override { tovi_log_set_level(ToviLogLevelInfo); }

    // Holds the text written during the test; the tests compare against it.
    test::LogCapture capture_;
};

struct Piece {
    char handler;
    std::string text;
};

// Global, because the handlers are plain callbacks. Each test that uses it clears it first.
std::vector<Piece> g_pieces;

void handler_a(const uint8_t* data, size_t size, void*) {
    g_pieces.push_back({'A', std::string(reinterpret_cast<const char*>(data), size)});
}

void handler_b(const uint8_t* data, size_t size, void*) {
    g_pieces.push_back({'B', std::string(reinterpret_cast<const char*>(data), size)});
}

struct LevelCase {
    ToviLogLevel level;
    const char* decoration;  // colour then bracketed letter
};

class LogLevels : public Log, public testing::WithParamInterface<LevelCase> {};

}  // namespace

TEST_F(Log, LineHasTickColourLetterTagResetMessageAndCrLf) {
    // The tick at the start of the line is the only part that varies; it is captured and must not
    // be later than the current tick.
    tovi_log_print_format(ToviLogLevelInfo, "Loader", "Started %s in %d ms", "orvo", 12);
    std::regex line(
        "^([0-9]+) \x1b\\[0;32m\\[I\\]\\[Loader\\] \x1b\\[0mStarted orvo in 12 ms\r\n$");
    std::smatch match;
    std::string text = capture_.text();
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    uint32_t tick = static_cast<uint32_t>(std::stoul(match[1]));
    EXPECT_LE(tick, tovi_get_tick());
}

TEST_P(LogLevels, EachLevelHasItsLetterAndColour) {
    // Trace is the lowest threshold, so every level in the cases prints.
    tovi_log_set_level(ToviLogLevelTrace);
    tovi_log_print_format(GetParam().level, "Tag", "x");
    std::string text = capture_.text();
    EXPECT_NE(text.find(std::string(GetParam().decoration) + "[Tag] \x1b[0mx\r\n"),
              std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         LogLevels,
                         testing::Values(LevelCase{ToviLogLevelError, "\x1b[0;31m[E]"},
                                         LevelCase{ToviLogLevelWarn, "\x1b[0;33m[W]"},
                                         LevelCase{ToviLogLevelInfo, "\x1b[0;32m[I]"},
                                         LevelCase{ToviLogLevelDebug, "\x1b[0;34m[D]"},
                                         LevelCase{ToviLogLevelTrace, "\x1b[0;35m[T]"},
                                         // Below every threshold, so always printed.
                                         LevelCase{ToviLogLevelDefault, "\x1b[0m[ ]"},
                                         LevelCase{ToviLogLevelNone, "\x1b[0m[ ]"}));

TEST_F(Log, ThresholdHidesDebugUntilTheLevelIsSetByName) {
    TOVI_LOG_D("Tag", "hidden");
    EXPECT_EQ(capture_.text(), "");

    ToviLogLevel level;
    // The lowercase name parses; "Debug" is rejected below, so names must match exactly.
    ASSERT_TRUE(tovi_log_level_from_string("debug", &level));
    tovi_log_set_level(level);
    TOVI_LOG_D("Tag", "shown");
    TOVI_LOG_T("Tag", "still hidden");
    std::string text = capture_.text();
    EXPECT_NE(text.find("shown"), std::string::npos);
    EXPECT_EQ(text.find("still hidden"), std::string::npos);
}

TEST_F(Log, LevelNamesAreExactAndDefaultMeansInfo) {
    const char* name = nullptr;
    ToviLogLevel level;
    for(const auto& description : TOVI_LOG_LEVEL_DESCRIPTIONS) {
        ASSERT_TRUE(tovi_log_level_to_string(description.level, &name));
        EXPECT_STREQ(name, description.str);
        ASSERT_TRUE(tovi_log_level_from_string(description.str, &level));
        EXPECT_EQ(level, description.level);
    }
    EXPECT_FALSE(tovi_log_level_from_string("Debug", &level));
    // 7 is not a level, so the conversion fails; tovi_log_set_level with 7 crashes in the death
    // test.
    EXPECT_FALSE(tovi_log_level_to_string(static_cast<ToviLogLevel>(7), &name));

    tovi_log_set_level(ToviLogLevelDefault);
    // Setting Default stores Info.
    EXPECT_EQ(tovi_log_get_level(), ToviLogLevelInfo);
}

// A handler is identified by its callback together with its context. Adding the same pair twice
// fails, while handler_a with another context is a new handler. With B added after A, each of the
// three pieces reaches B first: B A B A B A, with the message at index 2 and CRLF at 4.
TEST_F(Log, HandlersAreUniqueAndReachedNewestFirstInThreePiecesPerLine) {
    g_pieces.clear();
    ASSERT_TRUE(tovi_log_add_handler({handler_a, nullptr}));
    EXPECT_FALSE(tovi_log_add_handler({handler_a, nullptr}));
    ASSERT_TRUE(tovi_log_add_handler({handler_b, nullptr}));
    // Same callback, other context: another handler.
    int other = 0;
    ASSERT_TRUE(tovi_log_add_handler({handler_a, &other}));
    ASSERT_TRUE(tovi_log_remove_handler({handler_a, &other}));

    TOVI_LOG_W("Tag", "msg");
    ASSERT_EQ(g_pieces.size(), 6u);
    const char order[] = {'B', 'A', 'B', 'A', 'B', 'A'};
    for(size_t i = 0; i < 6; i++)
        EXPECT_EQ(g_pieces[i].handler, order[i]) << i;
    EXPECT_EQ(g_pieces[2].text, "msg");
    EXPECT_EQ(g_pieces[4].text, "\r\n");

    EXPECT_TRUE(tovi_log_remove_handler({handler_a, nullptr}));
    EXPECT_FALSE(tovi_log_remove_handler({handler_a, nullptr}));
    EXPECT_TRUE(tovi_log_remove_handler({handler_b, nullptr}));
}

// A long tag cut the header in its fixed buffer, losing the bracket, blank and reset.
TEST_F(Log, TheHeaderKeepsItsEndWhateverTheTagsLength) {
    // Lengths from empty to 300: each header must end with the bracket, the blank and the reset,
    // whatever the tag's length.
    for(size_t length : {0u, 1u, 66u, 70u, 90u, 300u}) {
        std::string tag(length, 't');
        g_pieces.clear();
        ASSERT_TRUE(tovi_log_add_handler({handler_a, nullptr}));
        tovi_log_print_format(ToviLogLevelWarn, tag.c_str(), "message %d", 7);
        EXPECT_TRUE(tovi_log_remove_handler({handler_a, nullptr}));

        ASSERT_EQ(g_pieces.size(), 3u) << length;
        // The tag consists only of 't', which has no special meaning in a regex, so it is spliced
        // into the pattern as is.
        std::regex header("^[0-9]+ \x1b\\[0;33m\\[W\\]\\[" + tag + "\\] \x1b\\[0m$");
        EXPECT_TRUE(std::regex_match(g_pieces[0].text, header))
            << length << ": " << g_pieces[0].text;
        EXPECT_EQ(g_pieces[1].text, "message 7") << length;
        EXPECT_EQ(g_pieces[2].text, "\r\n") << length;
    }
}

TEST_F(Log, RawOutputHelpers) {
    tovi_log_puts("n=");
    // The largest uint32_t prints in full in decimal.
    tovi_log_putu32(4294967295u);
    tovi_log_puts(" h=");
    tovi_log_puthex32(0xBE40);
    // Hex is lowercase without leading zeros, and zero prints "0": "be40" followed by "0".
    tovi_log_puthex32(0);
    EXPECT_EQ(capture_.text(), "n=4294967295 h=be400");
}

TEST_F(Log, InterruptDropsRawBytesOnlyWhileAThreadHoldsTheLog) {
    static std::string* isr_text;
    std::string seen_inside;
    isr_text = &seen_inside;
    // The handler runs with the log held: an interrupt arriving now must not
    // wait for it, and its bytes are lost.
    auto inside = [](const uint8_t*, size_t, void*) {
        static bool busy = false;
        // The flag keeps a nested call from starting another interrupt thread.
        if(busy) return;
        busy = true;
        std::thread isr([] {
            HostIsrScope scope(40);
            tovi_log_tx(reinterpret_cast<const uint8_t*>("isr"), 3);
        });
        isr.join();
        busy = false;
    };
    ASSERT_TRUE(tovi_log_add_handler({inside, nullptr}));
    tovi_log_puts("thread");
    ASSERT_TRUE(tovi_log_remove_handler({inside, nullptr}));
    // "isr" is missing: it was written while the thread held the log.
    EXPECT_EQ(capture_.text(), "thread");

    std::thread isr([] {
        HostIsrScope scope(40);
        tovi_log_tx(reinterpret_cast<const uint8_t*>("isr"), 3);
    });
    isr.join();
    // With no thread holding the log, the interrupt's bytes are written.
    EXPECT_EQ(capture_.text(), "threadisr");
    (void)isr_text;
}

TEST(LogDeathTest, MisuseStopsTheSystem) {
    // An invalid level, a handler without a callback and a null string each crash.
    EXPECT_CRASH(tovi_log_set_level(static_cast<ToviLogLevel>(7)), "tovi_check failed");
    EXPECT_CRASH(tovi_log_add_handler({nullptr, nullptr}), "tovi_check failed");
    EXPECT_CRASH(tovi_log_puts(nullptr), "tovi_check failed");
}
