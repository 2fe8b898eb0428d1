/*
 * Tests ToviString, a byte string whose first seven bytes stay in storage inside the object and
 * whose longer text moves to a heap buffer. Strings are built by make, which pushes bytes one at a
 * time. They are held by String, a unique_ptr that calls tovi_string_free. text_of reads exactly
 * size bytes, so embedded NULs and the size are both compared. The tests cover creation and
 * growth, set and append, edits that read from the string's own buffer, formatting, access, UTF-8
 * length, hashing, comparison, search and cuts. Death tests check that null arguments or
 * out-of-range positions end the process with "tovi_check failed" and exit code 86.
 */
#include "tovi/core/string.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct StringDeleter {
    // Lets unique_ptr free strings through the library's own call.
    void operator()(ToviString* string) const { tovi_string_free(string); }
};
using String = std::unique_ptr<ToviString, StringDeleter>;

String make(std::string_view text) {
    // Iterating a string_view includes embedded NULs, so they are pushed like any other byte.
    String string(tovi_string_alloc());
    for(const char byte : text)
        tovi_string_push_back(string.get(), byte);
    return string;
}

// The content as bytes, so embedded NULs and the size are both checked.
std::string text_of(const ToviString* string) {
    return std::string(tovi_string_get_cstr(string), tovi_string_size(string));
}

std::string text_of(const String& string) {
    return text_of(string.get());
}

int sign(int value) {
    // Maps a comparison result to -1, 0 or 1, because the result is only compared by its sign.
    return (value > 0) - (value < 0);
}

// Reaches the cases below through the variadic entry points.
int vprintf_through(ToviString* string, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int size = tovi_string_vprintf(string, format, args);
    va_end(args);
    return size;
}

int cat_vprintf_through(ToviString* string, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int size = tovi_string_cat_vprintf(string, format, args);
    va_end(args);
    return size;
}

// Longer than the seven bytes kept inside the object, so strings built from it use a heap buffer.
const std::string kLong = "a text well beyond the seven bytes kept inside the object";

// Creation, storage and growth.

TEST(ToviString, NewStringIsEmptyAndNulTerminated) {
    const String string(tovi_string_alloc());
    EXPECT_TRUE(tovi_string_empty(string.get()));
    EXPECT_EQ(tovi_string_size(string.get()), 0u);
    EXPECT_STREQ(tovi_string_get_cstr(string.get()), "");
}

TEST(ToviString, AllocVariantsCopyTheirSource) {
    const String source(tovi_string_alloc_set_str(kLong.c_str()));
    const String copy(tovi_string_alloc_set(source.get()));
    const String formatted(tovi_string_alloc_printf("%s-%d", "id", 42));
    EXPECT_EQ(text_of(source), kLong);
    EXPECT_EQ(text_of(copy), kLong);
    // A copy has a buffer of its own, not a pointer to the source's.
    EXPECT_NE(tovi_string_get_cstr(copy.get()), tovi_string_get_cstr(source.get()));
    EXPECT_EQ(text_of(formatted), "id-42");
}

TEST(ToviString, SevenBytesStayInsideTheObjectAndTheEighthMovesThemOut) {
    const String string(tovi_string_alloc());
    const char* const inside = tovi_string_get_cstr(string.get());
    for(const char byte : std::string_view("1234567")) {
        tovi_string_push_back(string.get(), byte);
        // Up to seven bytes the text pointer does not change, so the bytes are still inside the
        // object.
        EXPECT_EQ(tovi_string_get_cstr(string.get()), inside);
    }
    tovi_string_push_back(string.get(), '8');
    EXPECT_NE(tovi_string_get_cstr(string.get()), inside);
    EXPECT_EQ(text_of(string), "12345678");
}

TEST(ToviString, EveryWayOfGrowingPastSevenBytesKeepsTheText) {
    // Each grower takes the 7-byte string past the inline limit by a different path. reserve adds
    // no text and replace_at at position 7 with length 0 appends, so only the first 7 bytes and
    // the terminator are checked.
    const std::vector<std::pair<const char*, std::function<void(ToviString*)>>> growers = {
        {"push_back", [](ToviString* s) { tovi_string_push_back(s, '8'); }},
        {"cat_str", [](ToviString* s) { tovi_string_cat_str(s, "89"); }},
        {"cat", [](ToviString* s) { tovi_string_cat(s, make("89").get()); }},
        {"cat_printf", [](ToviString* s) { tovi_string_cat_printf(s, "%d", 89); }},
        {"replace_at", [](ToviString* s) { tovi_string_replace_at(s, 7, 0, "89"); }},
        {"reserve", [](ToviString* s) { tovi_string_reserve(s, 100); }},
    };
    for(const auto& [name, grow] : growers) {
        SCOPED_TRACE(name);
        const String string = make("1234567");
        grow(string.get());
        EXPECT_EQ(text_of(string).substr(0, 7), "1234567");
        EXPECT_EQ(tovi_string_get_cstr(string.get())[tovi_string_size(string.get())], '\0');
    }
}

TEST(ToviString, AppendingByteByByteMovesTheBufferOnlyLogarithmicallyOften) {
    const String string(tovi_string_alloc());
    std::string expected;
    const char* buffer = tovi_string_get_cstr(string.get());
    int moves = 0;
    // At most 20 moves for 100000 bytes needs geometric growth: doubling from 8 bytes passes
    // 100000 after 14 steps, since 8 * 2^14 = 131072.
    for(int index = 0; index < 100000; ++index) {
        const char byte = static_cast<char>('a' + index % 26);
        tovi_string_push_back(string.get(), byte);
        expected.push_back(byte);
        if(tovi_string_get_cstr(string.get()) != buffer) {
            buffer = tovi_string_get_cstr(string.get());
            ++moves;
        }
    }
    EXPECT_EQ(text_of(string), expected);
    EXPECT_LE(moves, 20);
}

TEST(ToviString, ReserveMakesRoomWithoutChangingTheText) {
    const String string = make("abc");
    tovi_string_reserve(string.get(), 200);
    EXPECT_EQ(text_of(string), "abc");
    const char* const buffer = tovi_string_get_cstr(string.get());
    // Pushing up to size 200 does not move the buffer, so reserve(200) made room for 200 bytes of
    // text and the terminator.
    for(int index = 3; index < 200; ++index)
        tovi_string_push_back(string.get(), 'x');
    EXPECT_EQ(tovi_string_get_cstr(string.get()), buffer);
    EXPECT_EQ(tovi_string_size(string.get()), 200u);

    // Reserving less than the current size neither shrinks nor moves the buffer.
    tovi_string_reserve(string.get(), 10);
    EXPECT_EQ(tovi_string_get_cstr(string.get()), buffer);
    EXPECT_EQ(tovi_string_size(string.get()), 200u);
}

TEST(ToviString, ResetEmptiesTheStringAndKeepsItUsable) {
    const String string(tovi_string_alloc_set_str(kLong.c_str()));
    // After reset the string is empty and can be appended to again.
    tovi_string_reset(string.get());
    EXPECT_TRUE(tovi_string_empty(string.get()));
    EXPECT_STREQ(tovi_string_get_cstr(string.get()), "");
    tovi_string_cat_str(string.get(), "again");
    EXPECT_EQ(text_of(string), "again");
}

TEST(ToviString, MoveHandsOverTheContentAndFreesTheSource) {
    // Covers every pairing of inline and heap source with small and large target.
    for(const std::string& source_text : {std::string("short"), kLong}) {
        for(const std::string& target_text : {std::string("tiny"), kLong + kLong}) {
            SCOPED_TRACE(source_text + " into " + target_text);
            const String target = make(target_text);
            // Kept as a raw pointer because move frees the source, so it must not be freed again.
            ToviString* source = tovi_string_alloc_set_str(source_text.c_str());
            tovi_string_move(target.get(), source);
            EXPECT_EQ(text_of(target), source_text);
            // Appending after the move checks that the target owns a buffer it can write to.
            tovi_string_cat_str(target.get(), "!");
            EXPECT_EQ(text_of(target), source_text + "!");
        }
    }
}

TEST(ToviString, BytesAreKeptVerbatimIncludingNul) {
    const String string = make(std::string_view("a\0b\xff", 4));
    EXPECT_EQ(tovi_string_size(string.get()), 4u);
    EXPECT_EQ(tovi_string_get_char(string.get(), 1), '\0');
    EXPECT_EQ(tovi_string_get_char(string.get(), 3), '\xff');
    // The copy takes all 4 bytes by size; stopping at the NUL would give a size of 1.
    const String copy(tovi_string_alloc_set(string.get()));
    EXPECT_EQ(text_of(copy), text_of(string));
}

// Setting and appending.

TEST(ToviString, SetReplacesTheWholeTextWhateverTheSizes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "abc"}, {"abc", ""}, {"abcdef", "x"}, {"x", kLong}, {kLong, "x"}, {kLong, kLong + "!"},
    };
    for(const auto& [before, after] : cases) {
        SCOPED_TRACE(before + " -> " + after);
        const String by_text = make(before);
        tovi_string_set_str(by_text.get(), after.c_str());
        EXPECT_EQ(text_of(by_text), after);

        const String by_string = make(before);
        tovi_string_set(by_string.get(), make(after).get());
        EXPECT_EQ(text_of(by_string), after);
    }
}

TEST(ToviString, SetNCopiesAClampedRange) {
    struct Case {
        size_t offset;
        size_t length;
        const char* expected;
    };
    const Case cases[] = {
        {0, 3, "hel"},
        {2, 2, "ll"},
        {1, 100, "ello world"},
        {6, 5, "world"},
        {11, 1, ""},
        {50, 3, ""},
        {0, 0, ""},
        {0, SIZE_MAX, "hello world"},
        {4, SIZE_MAX, "o world"},
    };
    const String source = make("hello world");
    for(const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "," << c.length);
        const String string = make("previous text");
        tovi_string_set_n(string.get(), source.get(), c.offset, c.length);
        EXPECT_EQ(text_of(string), c.expected);
    }
}

TEST(ToviString, CatAppendsStringsAndTexts) {
    const String string = make("ab");
    tovi_string_cat_str(string.get(), "");
    tovi_string_cat_str(string.get(), "cd");
    tovi_string_cat(string.get(), make(kLong).get());
    // Appending an empty string or empty text leaves the content unchanged.
    tovi_string_cat(string.get(), make("").get());
    EXPECT_EQ(text_of(string), "abcd" + kLong);
}

TEST(ToviString, TextsFromTheStringItselfAreReadBeforeTheyAreOverwritten) {
    // Each edit passes a pointer into the string's own buffer, so the source must be read before
    // the bytes it points at are overwritten or freed.
    const std::vector<std::pair<const char*, std::function<void(ToviString*)>>> edits = {
        {"set_str with its tail",
         [](ToviString* s) { tovi_string_set_str(s, tovi_string_get_cstr(s) + 2); }},
        {"cat_str with itself",
         [](ToviString* s) { tovi_string_cat_str(s, tovi_string_get_cstr(s)); }},
        {"cat with itself", [](ToviString* s) { tovi_string_cat(s, s); }},
        {"set with itself", [](ToviString* s) { tovi_string_set(s, s); }},
        {"set_n from itself", [](ToviString* s) { tovi_string_set_n(s, s, 1, 3); }},
        {"replace_at with its tail",
         [](ToviString* s) { tovi_string_replace_at(s, 0, 1, tovi_string_get_cstr(s) + 1); }},
        {"replace_str with its head",
         [](ToviString* s) { tovi_string_replace_str(s, "b", tovi_string_get_cstr(s), 0); }},
    };
    // Each entry gives the result of the edit with the same index, computed from the original
    // text.
    const std::vector<std::function<std::string(const std::string&)>> expected = {
        [](const std::string& t) { return t.substr(2); },
        [](const std::string& t) { return t + t; },
        [](const std::string& t) { return t + t; },
        [](const std::string& t) { return t; },
        [](const std::string& t) { return t.substr(1, 3); },
        [](const std::string& t) { return t.substr(1) + t.substr(1); },
        [](const std::string& t) {
            std::string result = t;
            // The first "b" is replaced by the whole original text: "abcd" becomes "a" + "abcd" +
            // "cd" = "aabcdcd".
            return result.replace(result.find('b'), 1, t);
        },
    };
    for(const std::string& text : {std::string("abcd"), std::string("abcdef"), kLong}) {
        for(size_t index = 0; index < edits.size(); ++index) {
            SCOPED_TRACE(std::string(edits[index].first) + " on " + text);
            // Reserved room forces the in-place path; without it the text grows.
            for(const size_t reserve : {size_t{0}, 4 * kLong.size()}) {
                const String string = make(text);
                tovi_string_reserve(string.get(), reserve);
                edits[index].second(string.get());
                EXPECT_EQ(text_of(string), expected[index](text));
            }
        }
    }
}

// Formatting.

TEST(ToviString, PrintfReplacesTheTextAndReturnsTheNewLength) {
    struct Case {
        const char* before;
        std::string expected;
    };
    const Case cases[] = {
        {"", "v=7 ok"}, {"old", "v=7 ok"}, {"a much longer previous text", "v=7 ok"}};
    for(const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const String string = make(c.before);
        // "v=7 ok" is 6 bytes, and the result replaces the previous text whatever its length.
        EXPECT_EQ(tovi_string_printf(string.get(), "v=%d %s", 7, "ok"), 6);
        EXPECT_EQ(text_of(string), c.expected);
        // The result is the text plus "|" and five padded digits, 6 bytes more than kLong.
        EXPECT_EQ(vprintf_through(string.get(), "%s|%05u", kLong.c_str(), 42u),
                  static_cast<int>(kLong.size() + 6));
        EXPECT_EQ(text_of(string), kLong + "|00042");
    }
}

TEST(ToviString, CatPrintfAppendsAndReturnsTheWholeLength) {
    const String string = make("abc");
    // The return is the whole new length: "abc" plus "-12" is 6.
    EXPECT_EQ(tovi_string_cat_printf(string.get(), "%d", -12), 6);
    // "[" and "]" add 2 to the earlier 6, giving kLong.size() + 8.
    EXPECT_EQ(cat_vprintf_through(string.get(), "[%s]", kLong.c_str()),
              static_cast<int>(kLong.size() + 8));
    // Appending nothing still returns the full, unchanged length.
    EXPECT_EQ(tovi_string_cat_printf(string.get(), "%s", ""), static_cast<int>(kLong.size() + 8));
    EXPECT_EQ(text_of(string), "abc-12[" + kLong + "]");
}

TEST(ToviString, PrintfCanFormatTheStringsOwnText) {
    for(const std::string& text : {std::string(""), std::string("abc"), kLong}) {
        // The large reserve keeps the buffer from moving while formatting, so the arguments
        // overlap the bytes being written.
        for(const size_t reserve : {size_t{0}, 8 * kLong.size()}) {
            SCOPED_TRACE(testing::Message() << text << " reserve " << reserve);
            const String string = make(text);
            tovi_string_reserve(string.get(), reserve);
            const char* own = tovi_string_get_cstr(string.get());
            tovi_string_printf(string.get(), "<%s|%s>", own, own);
            EXPECT_EQ(text_of(string), "<" + text + "|" + text + ">");

            const std::string before = text_of(string);
            own = tovi_string_get_cstr(string.get());
            tovi_string_cat_printf(string.get(), "%s%s", own, own);
            // before is "<t|t>", and appending it twice gives three copies.
            EXPECT_EQ(text_of(string), before + before + before);
        }
    }
}

TEST(ToviString, ReusedStringFormatsManyTextsCorrectly) {
    const String string(tovi_string_alloc());
    for(int index = 0; index < 200; ++index) {
        const std::string expected = "line " + std::to_string(index) + " " +
                                     std::string(static_cast<size_t>(index % 97), '.');
        // The precision index % 97 cuts the 97-dot argument to the dots expected. Reusing one
        // string 200 times checks that shorter results fully replace longer ones.
        tovi_string_printf(string.get(), "line %d %.*s", index, index % 97,
                           std::string(97, '.').c_str());
        ASSERT_EQ(text_of(string), expected);
    }
}

// Access.

TEST(ToviString, GetCharReadsEachByte) {
    const String string = make(kLong);
    for(size_t index = 0; index < kLong.size(); ++index) {
        // Reads each byte of a heap-held text by index.
        EXPECT_EQ(tovi_string_get_char(string.get(), index), kLong[index]);
    }
}

TEST(ToviString, Utf8LengthCountsCodePointsAndRejectsBrokenSequences) {
    struct Case {
        std::string_view text;
        size_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"plain", 5},
        {"\xc3\xa9\xc3\xa0", 2},  // two 2-byte characters
        {"a\xe2\x82\xac"
         "b",
         3},                               // 3-byte euro sign
        {"\xf0\x9f\x98\x80!", 2},          // 4-byte emoji
        {"\xf4\x8f\xbf\xbf", 1},           // U+10FFFF, the last code point
        {std::string_view("\0", 1), 1},    // NUL is a code point too
        {"\x80", TOVI_STRING_NOT_FOUND},   // continuation as lead
        {"a\xff", TOVI_STRING_NOT_FOUND},  // never a lead byte
        {"\xc3"
         "a",
         TOVI_STRING_NOT_FOUND},  // bad continuation
        {"\xe2\x82"
         "a",
         TOVI_STRING_NOT_FOUND},                      // bad third byte
        {"ab\xc3", TOVI_STRING_NOT_FOUND},            // truncated at the end
        {"\xf0\x9f\x98", TOVI_STRING_NOT_FOUND},      // truncated 4-byte
        {"\xc0\xaf", TOVI_STRING_NOT_FOUND},          // overlong "/"
        {"\xe0\x80\xaf", TOVI_STRING_NOT_FOUND},      // overlong 3-byte
        {"\xed\xa0\x80", TOVI_STRING_NOT_FOUND},      // surrogate
        {"\xf4\x90\x80\x80", TOVI_STRING_NOT_FOUND},  // beyond U+10FFFF
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        // Returns the code point count, or TOVI_STRING_NOT_FOUND when any sequence is invalid.
        EXPECT_EQ(tovi_string_utf8_length(make(c.text).get()), c.expected);
    }
}

TEST(ToviString, HashIsFnv1aOfTheBytes) {
    // Known FNV-1a values, so hashes stay stable across builds and devices.
    EXPECT_EQ(tovi_string_hash(make("").get()), 0x811c9dc5u);
    EXPECT_EQ(tovi_string_hash(make("a").get()), 0xe40c292cu);
    EXPECT_EQ(tovi_string_hash(make("foobar").get()), 0xbf9cf968u);
    // The two strings differ only after the NUL, so the hash must cover all size bytes.
    EXPECT_NE(tovi_string_hash(make(std::string_view("a\0b", 3)).get()),
              tovi_string_hash(make(std::string_view("a\0c", 3)).get()));
}

// Comparison.

TEST(ToviString, CompareOrdersBytesAsUnsignedLikeStrcmp) {
    struct Case {
        const char* left;
        const char* right;
        int expected;
    };
    const Case cases[] = {
        {"", "", 0},       {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1},
        {"ab", "abc", -1}, {"abc", "ab", 1},  {"", "a", -1},      {"a", "", 1},
        {"\xff", "a", 1},  {"a", "\xe9", -1}, {"B", "a", -1},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        const String left = make(c.left);
        EXPECT_EQ(sign(tovi_string_cmp(left.get(), make(c.right).get())), c.expected);
        EXPECT_EQ(sign(tovi_string_cmp_str(left.get(), c.right)), c.expected);
        // Checks the table itself against strcmp, so every expected sign matches the C library.
        EXPECT_EQ(sign(strcmp(c.left, c.right)), c.expected);
        EXPECT_EQ(tovi_string_equal(left.get(), make(c.right).get()), c.expected == 0);
        EXPECT_EQ(tovi_string_equal_str(left.get(), c.right), c.expected == 0);
    }
}

TEST(ToviString, EqualityTakesEmbeddedNulAndSizeIntoAccount) {
    const String with_nul = make(std::string_view("ab\0", 3));
    EXPECT_FALSE(tovi_string_equal(with_nul.get(), make("ab").get()));
    EXPECT_FALSE(tovi_string_equal_str(with_nul.get(), "ab"));
    // An equal prefix with one extra NUL byte makes "ab\0" compare greater than "ab".
    EXPECT_GT(tovi_string_cmp(with_nul.get(), make("ab").get()), 0);
}

TEST(ToviString, PrefixAndSuffixChecks) {
    struct Case {
        const char* text;
        const char* affix;
        bool starts;
        bool ends;
    };
    const Case cases[] = {
        {"hello", "", true, true},         {"hello", "he", true, false},
        {"hello", "lo", false, true},      {"hello", "hello", true, true},
        {"hello", "hello!", false, false}, {"", "", true, true},
        {"", "x", false, false},           {"abab", "ab", true, true},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.affix);
        const String string = make(c.text);
        EXPECT_EQ(tovi_string_start_with(string.get(), make(c.affix).get()), c.starts);
        EXPECT_EQ(tovi_string_start_with_str(string.get(), c.affix), c.starts);
        EXPECT_EQ(tovi_string_end_with_str(string.get(), c.affix), c.ends);
    }
}

// Search.

TEST(ToviString, SearchStrFindsTheFirstOccurrenceFromStart) {
    struct Case {
        const char* needle;
        size_t start;
        size_t expected;
    };
    const Case cases[] = {
        {"ab", 0, 0},
        {"ab", 1, 3},
        {"ab", 3, 3},
        {"ab", 4, 6},
        {"ab", 7, TOVI_STRING_NOT_FOUND},
        {"abx", 0, TOVI_STRING_NOT_FOUND},
        {"b", 8, TOVI_STRING_NOT_FOUND},
        {"ab", 100, TOVI_STRING_NOT_FOUND},
        {"", 2, 2},
        {"", 8, 8},
        {"", 9, TOVI_STRING_NOT_FOUND},
        {"cabcab", 0, 2},
        {"abcabcabc", 0, TOVI_STRING_NOT_FOUND},
    };
    const String string = make("abcabcab");
    for(const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.needle << " from " << c.start);
        EXPECT_EQ(tovi_string_search_str(string.get(), c.needle, c.start), c.expected);
    }
}

TEST(ToviString, SearchCharFindsTheFirstAndRcharTheLastOccurrenceFromStart) {
    struct Case {
        char byte;
        size_t start;
        size_t first;
        size_t last;
    };
    const Case cases[] = {
        {'a', 0, 0, 6},
        {'a', 1, 3, 6},
        {'a', 6, 6, 6},
        {'a', 7, TOVI_STRING_NOT_FOUND, TOVI_STRING_NOT_FOUND},
        {'c', 0, 2, 5},
        {'c', 6, TOVI_STRING_NOT_FOUND, TOVI_STRING_NOT_FOUND},
        {'z', 0, TOVI_STRING_NOT_FOUND, TOVI_STRING_NOT_FOUND},
        {'\0', 0, 7, 7},
        {'b', SIZE_MAX, TOVI_STRING_NOT_FOUND, TOVI_STRING_NOT_FOUND},
    };
    const String string = make(std::string_view("abcabca\0b", 9));
    for(const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.byte << " from " << c.start);
        EXPECT_EQ(tovi_string_search_char(string.get(), c.byte, c.start), c.first);
        EXPECT_EQ(tovi_string_search_rchar(string.get(), c.byte, c.start), c.last);
    }
}

// Editing.

TEST(ToviString, ReplaceAtReplacesAClampedRange) {
    struct Case {
        size_t position;
        size_t length;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {0, 0, ">", ">hello"},
        {5, 0, "!", "hello!"},
        {1, 3, "ipp", "hippo"},
        {1, 3, "", "ho"},
        {0, 5, "", ""},
        {2, 100, "y", "hey"},
        {4, SIZE_MAX, "", "hell"},
        {1, 1, kLong.c_str(), "h" + kLong + "llo"},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const String string = make("hello");
        tovi_string_replace_at(string.get(), c.position, c.length, c.text);
        EXPECT_EQ(text_of(string), c.expected);
    }
}

TEST(ToviString, ReplaceStrReplacesTheFirstOccurrenceFromStart) {
    struct Case {
        const char* needle;
        const char* replacement;
        size_t start;
        size_t position;
        std::string expected;
    };
    const Case cases[] = {
        {"o", "0", 0, 4, "hell0 world"},
        {"o", "0", 5, 7, "hello w0rld"},
        {"world", "there, friend", 0, 6, "hello there, friend"},
        {"hello ", "", 0, 0, "world"},
        {"o", "0", 8, TOVI_STRING_NOT_FOUND, "hello world"},
        {"x", "y", 0, TOVI_STRING_NOT_FOUND, "hello world"},
        {"d", "D", 100, TOVI_STRING_NOT_FOUND, "hello world"},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const String string = make("hello world");
        EXPECT_EQ(tovi_string_replace_str(string.get(), c.needle, c.replacement, c.start),
                  c.position);
        EXPECT_EQ(text_of(string), c.expected);
    }
}

TEST(ToviString, LeftRightAndMidCutTheText) {
    struct Case {
        const char* name;
        std::function<void(ToviString*)> cut;
        const char* expected;
    };
    const Case cases[] = {
        {"left 3", [](ToviString* s) { tovi_string_left(s, 3); }, "abc"},
        {"left 0", [](ToviString* s) { tovi_string_left(s, 0); }, ""},
        {"left size", [](ToviString* s) { tovi_string_left(s, 6); }, "abcdef"},
        {"left beyond", [](ToviString* s) { tovi_string_left(s, 99); }, "abcdef"},
        {"right 2", [](ToviString* s) { tovi_string_right(s, 2); }, "cdef"},
        {"right 0", [](ToviString* s) { tovi_string_right(s, 0); }, "abcdef"},
        {"right size", [](ToviString* s) { tovi_string_right(s, 6); }, ""},
        {"right beyond", [](ToviString* s) { tovi_string_right(s, 99); }, ""},
        {"mid", [](ToviString* s) { tovi_string_mid(s, 1, 3); }, "bcd"},
        {"mid to the end", [](ToviString* s) { tovi_string_mid(s, 4, 99); }, "ef"},
        {"mid beyond", [](ToviString* s) { tovi_string_mid(s, 9, 2); }, ""},
        {"mid empty", [](ToviString* s) { tovi_string_mid(s, 2, 0); }, ""},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String string = make("abcdef");
        c.cut(string.get());
        EXPECT_EQ(text_of(string), c.expected);
        // The terminator must follow the new size after every cut.
        EXPECT_EQ(tovi_string_get_cstr(string.get())[tovi_string_size(string.get())], '\0');
    }
}

TEST(ToviString, TrimRemovesListedBytesFromBothEndsOnly) {
    struct Case {
        const char* text;
        const char* chars;
        const char* expected;
    };
    const Case cases[] = {
        {"  ab \r\n", " \r\n", "ab"},
        {"a b", " ", "a b"},
        {" \t a b\t", " \t", "a b"},
        {"   ", " ", ""},
        {"", " ", ""},
        {"xxabxx", "x", "ab"},
        {"ab", "", "ab"},
        {"--a-b--", "-", "a-b"},
        {"  a long text that sits on the heap  ", " ", "a long text that sits on the heap"},
    };
    for(const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const String string = make(c.text);
        tovi_string_trim(string.get(), c.chars);
        EXPECT_EQ(text_of(string), c.expected);
    }
}

// Misuse that stops the system.

TEST(ToviStringDeathTest, NullStringStopsTheSystem) {
    const String text = make("x");
    ToviString* const none = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"free", [&] { tovi_string_free(none); }},
        {"size", [&] { tovi_string_size(none); }},
        {"get_cstr", [&] { tovi_string_get_cstr(none); }},
        {"cat_str", [&] { tovi_string_cat_str(none, "a"); }},
        {"printf", [&] { tovi_string_printf(none, "%d", 1); }},
        {"cat_printf", [&] { tovi_string_cat_printf(none, "%d", 1); }},
        {"set source", [&] { tovi_string_set(text.get(), none); }},
        {"alloc_set", [&] { tovi_string_alloc_set(none); }},
        {"cmp other", [&] { tovi_string_cmp(text.get(), none); }},
        {"move source", [&] { tovi_string_move(text.get(), none); }},
        {"trim", [&] { tovi_string_trim(none, " "); }},
    };
    for(const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Each call runs in a child process that must exit with code 86 after "tovi_check failed".
        EXPECT_EXIT(call(), testing::ExitedWithCode(86), "tovi_check failed");
    }
}

TEST(ToviStringDeathTest, NullTextStopsTheSystem) {
    const String text = make("x");
    const char* const none = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"alloc_set_str", [&] { tovi_string_alloc_set_str(none); }},
        {"set_str", [&] { tovi_string_set_str(text.get(), none); }},
        {"cat_str", [&] { tovi_string_cat_str(text.get(), none); }},
        {"equal_str", [&] { tovi_string_equal_str(text.get(), none); }},
        {"search_str", [&] { tovi_string_search_str(text.get(), none, 0); }},
        {"replace_at", [&] { tovi_string_replace_at(text.get(), 0, 1, none); }},
        {"replace_str needle", [&] { tovi_string_replace_str(text.get(), none, "a", 0); }},
        {"replace_str replacement", [&] { tovi_string_replace_str(text.get(), "x", none, 0); }},
        {"trim", [&] { tovi_string_trim(text.get(), none); }},
    };
    for(const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(call(), testing::ExitedWithCode(86), "tovi_check failed");
    }
}

TEST(ToviStringDeathTest, GetCharAtOrBeyondTheSizeStopsTheSystem) {
    const String string = make("abc");
    EXPECT_EQ(tovi_string_get_char(string.get(), 2), 'c');
    // An index equal to the size fails the check, even though the terminator is stored there.
    EXPECT_EXIT(tovi_string_get_char(string.get(), 3), testing::ExitedWithCode(86),
                "tovi_check failed");
    // On an empty string index 0 is already out of range.
    EXPECT_EXIT(tovi_string_get_char(make("").get(), 0), testing::ExitedWithCode(86),
                "tovi_check failed");
}

TEST(ToviStringDeathTest, ReplaceAtBeyondTheSizeStopsTheSystem) {
    const String string = make("abc");
    // Position 4 is one past the size of 3, so it fails instead of being cut to the end.
    EXPECT_EXIT(tovi_string_replace_at(string.get(), 4, 0, "x"), testing::ExitedWithCode(86),
                "tovi_check failed");
}

TEST(ToviStringDeathTest, MovingAStringIntoItselfStopsTheSystem) {
    const String string = make("abc");
    // Moving a string into itself fails the check.
    EXPECT_EXIT(tovi_string_move(string.get(), string.get()), testing::ExitedWithCode(86),
                "tovi_check failed");
}

}  // namespace
