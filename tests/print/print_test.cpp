/*
 * Checks `print_snprintf` and `print_format` against the C library's `snprintf`. Parameterized
 * tables either compare the two outputs directly (`MatchesCLibrary`, `StarArguments`) or, where
 * this formatter is meant to differ, compare against fixed text (`OwnBehaviour`). Each table row
 * reaches the variadic `ours`/`theirs` templates through `std::visit`, so its value is passed with
 * its own type. Single tests cover `%n`, long double, unterminated strings, truncation, measuring
 * with a null buffer, totals past INT_MAX, chunked callback delivery and concurrent calls.
 */
#include "print/print.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

// The formats below are not literals, so the compiler checks none of them:
// that is what lets the tables hold unknown conversions and "%b".
using Arg = std::variant<int,
                         unsigned,
                         long,
                         unsigned long,
                         long long,
                         unsigned long long,
                         double,
                         const char*,
                         const void*>;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Every table's output must fit in this buffer: a longer result would be truncated, and `ours`
// would then fail its length check.
constexpr size_t kBufferSize = 512;

template <typename... Values>
std::string ours(const char* format, Values... values) {
    char buffer[kBufferSize];
    // The returned length must equal the written string's length, so a row whose text was cut
    // short fails here rather than comparing truncated text.
    const int length = print_snprintf(buffer, sizeof(buffer), format, values...);
    EXPECT_GE(length, 0) << format;
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(buffer)) << format;
    return buffer;
}

template <typename... Values>
std::string theirs(const char* format, Values... values) {
    char buffer[kBufferSize];
    // The C library's return value is ignored here; only `ours` checks lengths.
    std::snprintf(buffer, sizeof(buffer), format, values...);
    return buffer;
}

// Inside the lambda `value` has the held alternative's exact type, so the variadic template is an
// exact match and wins over this overload, which would need a conversion back to `Arg`. For
// example, a row holding `unsigned long` reaches `print_snprintf` as `unsigned long`, as `%lu`
// requires.
std::string ours(const char* format, const Arg& arg) {
    return std::visit([format](auto value) { return ours(format, value); }, arg);
}

std::string theirs(const char* format, const Arg& arg) {
    return std::visit([format](auto value) { return theirs(format, value); }, arg);
}

// ---- Same output as the C library -------------------------------------------------------------

struct MatchCase {
    const char* format;
    Arg arg;
};

// Lets gtest name a failing row by its format alone, since `Arg` has no printer.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << '"' << c.format << '"';
}

class MatchesCLibrary : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchesCLibrary, SameText) {
    const MatchCase& c = GetParam();
    // Both sides format the same value with the same format, so any difference in padding, sign or
    // rounding shows up as differing text.
    EXPECT_EQ(ours(c.format, c.arg), theirs(c.format, c.arg)) << "format \"" << c.format << '"';
}

// Length modifiers narrow the value exactly as C does: `"%hhd"` with 300 prints 44 in both
// libraries (300 − 256), and `"%hu"` with −1 prints 65535.
const MatchCase kIntegerCases[] = {
    {"%d", 0},
    {"%d", 42},
    {"%i", -42},
    {"%d", INT_MAX},
    {"%d", INT_MIN},
    {"[%5d]", -42},
    {"[%-5d]", 42},
    {"[%05d]", -42},
    {"[%+d]", 42},
    {"[% d]", 42},
    {"[%+ d]", 42},
    {"[% 05d]", 7},
    {"[%.3d]", 7},
    {"[%.3d]", -7},
    {"[%.0d]", 0},
    {"[%+.0d]", 0},
    {"[%5.0d]", 0},
    {"[%08.3d]", 42},
    {"[%-08d]", 42},
    {"[%1d]", 12345},
    {"%u", UINT_MAX},
    {"[%+u]", 5u},
    {"[% x]", 5u},
    {"%x", 0xdeadbeefu},
    {"%X", 0xdeadbeefu},
    {"%#x", 255u},
    {"%#x", 0u},
    {"%#X", 255u},
    {"[%#010x]", 255u},
    {"[%#-10x]", 255u},
    {"%#.5x", 255u},
    {"%o", 8u},
    {"%#o", 8u},
    {"%#o", 0u},
    {"[%#.0o]", 0u},
    {"[%.0o]", 0u},
    {"[%.0x]", 0u},
    {"%#.3o", 8u},
    {"%#5o", 8u},
    {"%hhd", 300},
    {"%hhd", 200},
    {"%hhu", -1},
    {"%hhx", 0x1ff},
    {"%hd", 70000},
    {"%hu", -1},
    {"%ld", LONG_MIN},
    {"%lu", ULONG_MAX},
    {"%lx", ULONG_MAX},
    {"%lld", LLONG_MIN},
    {"%llu", ULLONG_MAX},
    {"%llo", ULLONG_MAX},
    {"%jd", LONG_MIN},
    {"%ju", ULONG_MAX},
    {"%zu", static_cast<unsigned long>(SIZE_MAX)},
    {"%zd", -5L},
    {"%td", -123456789L},
    {"%tx", 0x1234L},
    {"[%30lld]", LLONG_MIN},
};
INSTANTIATE_TEST_SUITE_P(Integers, MatchesCLibrary, testing::ValuesIn(kIntegerCases));

// `"%c"` with 200 passes an int, which both libraries print as that single byte; the last row
// checks that text without directives is copied unchanged.
const MatchCase kTextCases[] = {
    {"%s", "hello"},     {"[%10s]", "hello"},   {"[%-10s]", "hello"},  {"[%.3s]", "hello"},
    {"[%.0s]", "hello"}, {"[%10.2s]", "hello"}, {"[%-6.2s]", "hello"}, {"[%.10s]", "abc"},
    {"[%s]", ""},        {"[%3s]", ""},         {"%c", 'A'},           {"[%5c]", 'A'},
    {"[%-5c]", 'A'},     {"%c", 200},           {"100%% of %d", 7},    {"no directives", 0},
};
INSTANTIATE_TEST_SUITE_P(Text, MatchesCLibrary, testing::ValuesIn(kTextCases));

// The largest magnitude printed with `%f` here is about 1e9; larger values are handled differently
// by this formatter (see the above-one-billion table).
const MatchCase kFloatCases[] = {
    {"%f", 0.0},
    {"%f", -0.0},
    {"%f", 1.0},
    {"%f", 3.14159265358979},
    {"%f", -2.5},
    {"%f", 1e-7},
    {"%f", 123456789.123456789},
    {"%f", 1e9},
    {"%F", 1e9},
    {"%f", -1e9},
    {"%.3f", 999999999.9999999},
    {"%.9f", 0.1},
    {"%.9f", 1.0 / 3},
    {"%.9f", 2.0 / 3},
    {"%.9f", 5e-10},
    {"%.9f", 2.5e-10},
    {"%.9f", 123456789.987654321},
    {"%.9f", 4.9e-324},
    {"[%10.3f]", 3.14159},
    {"[%-10.3f]", 3.14159},
    {"[%+f]", 1.5},
    {"[% f]", 1.5},
    {"[%010.2f]", -3.14159},
    {"[%+010.3f]", 2.0},
    {"[%-010.2f]", 2.0},
    {"[%#.0f]", 3.0},
    {"[%.0f]", 3.0},
    {"%e", 0.0},
    {"%e", 1.0},
    {"%e", -123456.789},
    {"%E", 123456.789},
    {"%e", 1e-300},
    {"%e", 4.9406564584124654e-324},
    {"%e", 1.7976931348623157e308},
    {"%e", 6.02214076e23},
    {"%.3E", 0.000123456},
    {"%.9e", 1.0 / 3},
    {"%.9e", 299792458.0},
    {"[%#.0e]", 3.0},
    {"[%.0e]", 3.0},
    {"[%+12.4e]", 1234.5678},
    {"[%-12.2e]", 1234.5678},
    {"[%012.3e]", -1234.5678},
    {"%g", 0.0},
    {"%g", 0.0001},
    {"%g", 0.00001},
    {"%g", 100000.0},
    {"%g", 1000000.0},
    {"%g", 123456789.0},
    {"%g", 3.14159265},
    {"%g", -1e-10},
    {"%g", 1e100},
    {"%g", 1e9},
    {"%G", 1e-10},
    {"%g", 1e-5},
    {"%.0g", 0.5},
    {"%.1g", 0.95},
    {"%.3g", 1234.0},
    {"%.9g", 0.1},
    {"%.9g", 1.0 / 3},
    {"%.10g", 123.456},
    {"%#g", 1.0},
    {"%#.3g", 1.0},
    {"%#.0g", 3.0},
    {"%#g", 0.0001},
    {"[%10.4g]", 3.14159},
    {"[%-10g]", 2.5},
    {"[%+g]", 2.5},
    {"[%010g]", -2.5},
};
INSTANTIATE_TEST_SUITE_P(Floats, MatchesCLibrary, testing::ValuesIn(kFloatCases));

// Exact binary and decimal ties round to even, as C does; everything else to
// nearest, carrying as far as it must.
const MatchCase kRoundingCases[] = {
    // Carries through every digit, into a new integer digit.
    {"%.2f", 0.9999999},
    {"%.2f", 9.9995},
    {"%.3f", 9.9995},
    {"%.3f", 99.9996},
    {"%.1f", 999999999.96},
    {"%e", 9.9999999},
    {"%.2e", 9.999},
    {"%.3g", 9.9999},
    {"%g", 999999.5},
    {"%g", 0.000099999996},
    {"%.2g", 0.0995},
    // Binary ties.
    {"%.0f", 0.5},
    {"%.0f", 1.5},
    {"%.0f", 2.5},
    {"%.0f", 9.5},
    {"%.2f", 0.125},
    {"%.2f", 0.375},
    {"%.1f", 0.25},
    {"%.0e", 2.5},
    {"%.1e", 0.125},
    {"%.0e", 1.5e20},
    // Decimal ties in integers, which scaling by a power of ten would blur.
    {"%.3e", 29335.0},
    {"%.3e", 18705.0},
    {"%.1e", 105.0},
    {"%.1e", 125.0},
    {"%.2g", 12500000.0},
    // Near ties, decided by the exact binary value.
    {"%.1f", 0.05},
    {"%.1f", 0.35},
    {"%.2f", 1.005},
    {"%.2e", 9.995},
    {"%.9f", 5e-10},
    {"%.6f", 0.0000005},
    {"%.2f", -0.001},
    {"%.6e", 1e22},
    {"%.6e", 1e23},
};
INSTANTIATE_TEST_SUITE_P(Rounding, MatchesCLibrary, testing::ValuesIn(kRoundingCases));

// Signs, padding and case for infinity and NaN must agree with the C library, including the `'0'`
// and `'#'` flags.
const MatchCase kNonFiniteCases[] = {
    {"%f", kNan},      {"%f", -kNan},    {"%F", kNan},        {"%f", kInf},
    {"%F", -kInf},     {"%e", -kInf},    {"%E", kInf},        {"%g", kInf},
    {"%G", kNan},      {"[%+f]", kInf},  {"[% f]", kInf},     {"[%8f]", kInf},
    {"[%-8f]", -kInf}, {"[%08f]", kInf}, {"[%+08.2e]", kNan}, {"[%#g]", kInf},
};
INSTANTIATE_TEST_SUITE_P(NonFinite, MatchesCLibrary, testing::ValuesIn(kNonFiniteCases));

// ---- "*" widths and precisions ---------------------------------------------------------------

struct StarCase {
    const char* format;  // Always "%*.*" then a conversion: width, precision, value.
    int width;
    int precision;
    Arg arg;
};

void PrintTo(const StarCase& c, std::ostream* os) {
    *os << '"' << c.format << "\" " << c.width << ' ' << c.precision;
}

class StarArguments : public testing::TestWithParam<StarCase> {};

// The generic `format` lambda runs one `std::visit` for either library, passing width and
// precision as ints ahead of the value, as each `'*'` consumes one int.
TEST_P(StarArguments, MatchCLibrary) {
    const StarCase& c = GetParam();
    const auto format = [&](auto formatter) {
        return std::visit(
            [&](auto value) { return formatter(c.format, c.width, c.precision, value); }, c.arg);
    };
    // The C library's text is the expectation, so each row only needs its arguments.
    const std::string expected =
        format([](const char* f, int w, int p, auto v) { return theirs(f, w, p, v); });
    EXPECT_EQ(format([](const char* f, int w, int p, auto v) { return ours(f, w, p, v); }),
              expected);
}

// A width of 0 with precision 0 and value 0 must print nothing between the brackets.
const StarCase kStarCases[] = {
    {"[%*.*d]", 6, 3, 42},           {"[%*.*d]", -6, 3, 42},  // Negative width: left-justified.
    {"[%*.*d]", 6, -1, 42},                                   // Negative precision: as if none.
    {"[%0*.*d]", 6, -1, -42},                                 // ...so '0' pads again.
    {"[%0*.*d]", 6, 2, -42},         {"[%*.*d]", 0, 0, 0},        {"[%*.*s]", 8, 2, "hello"},
    {"[%*.*s]", -8, 2, "hello"},     {"[%*.*s]", 3, -5, "hello"}, {"[%*.*f]", 10, 2, 3.14159},
    {"[%*.*f]", -10, 2, 3.14159},    {"[%*.*f]", 0, -1, 3.14159}, {"[%*.*e]", 14, 3, 31415.9},
    {"[%*.*g]", 10, 3, 0.000031415}, {"[%*.*x]", 10, 6, 0xabcu},
};
INSTANTIATE_TEST_SUITE_P(Table, StarArguments, testing::ValuesIn(kStarCases));

// ---- Where this formatter differs from the C library -------------------------------------------

struct OwnCase {
    const char* format;
    Arg arg;
    const char* expected;
};

void PrintTo(const OwnCase& c, std::ostream* os) {
    *os << '"' << c.format << '"';
}

class OwnBehaviour : public testing::TestWithParam<OwnCase> {};

TEST_P(OwnBehaviour, ExpectedText) {
    const OwnCase& c = GetParam();
    // These rows state the text outright, because the C library either lacks the conversion (`%b`)
    // or prints something else.
    EXPECT_EQ(ours(c.format, c.arg), c.expected) << "format \"" << c.format << '"';
}

// `'#'` adds "0b" only for a nonzero value, as `%#x` does for "0x"; zero padding comes after the
// prefix and counts toward the width, so `"[%#010b]"` of 5 gives "0b" plus eight digits.
const OwnCase kBinaryCases[] = {
    {"%b", 5u, "101"},
    {"%b", 0u, "0"},
    {"%#b", 5u, "0b101"},
    {"%#b", 0u, "0"},
    {"[%08b]", 5u, "[00000101]"},
    {"[%#010b]", 5u, "[0b00000101]"},
    {"[%-#8b]", 5u, "[0b101   ]"},
    {"%.6b", 5u, "000101"},
    {"[%.0b]", 0u, "[]"},
    {"%hhb", 0x1ff, "11111111"},
    {"%b", UINT_MAX, "11111111111111111111111111111111"},
    {"%llb", ULLONG_MAX, "1111111111111111111111111111111111111111111111111111111111111111"},
};
INSTANTIATE_TEST_SUITE_P(Binary, OwnBehaviour, testing::ValuesIn(kBinaryCases));

// Above one billion, `%f` switches to exponent form with the same precision. Thus 1e9 still prints
// as fixed text (it is in the float table), while 1000000000.5 gives "1.000000e+09". `%.12g` of
// 1.5e9 gives "1.5e+09", where C would print "1500000000".
const OwnCase kLargeFloatCases[] = {
    {"%f", 1e10, "1.000000e+10"},
    {"%F", 1e10, "1.000000E+10"},
    {"%f", 1000000000.5, "1.000000e+09"},
    {"%.2f", -1.5e12, "-1.50e+12"},
    {"[%12.1f]", 2e10, "[     2.0e+10]"},
    {"[%-12.1f]", 2e10, "[2.0e+10     ]"},
    {"[%012.1f]", -2e10, "[-00002.0e+10]"},
    {"%.0f", 3e15, "3e+15"},
    {"%#.0f", 3e15, "3.e+15"},
    {"%f", 1.7976931348623157e308, "1.797693e+308"},
    {"%.12g", 1.5e9, "1.5e+09"},
    {"%.11g", 12345678901.0, "1.23456789e+10"},
};
INSTANTIATE_TEST_SUITE_P(AboveOneBillion, OwnBehaviour, testing::ValuesIn(kLargeFloatCases));

// For `%f` and `%e`, digits past the ninth after the point come out as zeros: 1.0/3 at `%.12f`
// gives "0.333333333000". The `%g` rows pin the fixed text expected at high precisions.
const OwnCase kLongPrecisionCases[] = {
    {"%.12f", 0.5, "0.500000000000"},
    {"%.12f", 1.0 / 3, "0.333333333000"},
    {"%.10f", 0.99999999999, "1.0000000000"},
    {"[%16.12f]", -0.25, "[ -0.250000000000]"},
    {"%.15e", 1.0 / 3, "3.333333333000000e-01"},
    {"%.12E", 12345.0, "1.234500000000E+04"},
    {"%.17g", 0.1, "0.1"},
    {"%#.12g", 0.1, "0.100000000000"},
    {"%.12g", 0.000123456789012, "0.000123457"},
    {"%.20g", 1e-20, "1e-20"},
};
INSTANTIATE_TEST_SUITE_P(PrecisionAboveNine, OwnBehaviour, testing::ValuesIn(kLongPrecisionCases));

// `%p` prints "0x" and sixteen zero-padded hex digits, which matches a pointer's width only on a
// 64-bit host.
static_assert(sizeof(void*) == 8, "the pointer cases expect a 64-bit host");

// A null string prints as "(null)", which precision then cuts like any string: `"%.3s"` gives
// "(nu". An unknown conversion ignores its width, so `"[%-5y]"` gives "[y]".
const OwnCase kPointerAndOddCases[] = {
    {"%p", reinterpret_cast<const void*>(0x1234), "0x0000000000001234"},
    {"%p", static_cast<const void*>(nullptr), "0x0000000000000000"},
    {"%p", reinterpret_cast<const void*>(UINTPTR_MAX), "0xffffffffffffffff"},
    {"[%20p]", reinterpret_cast<const void*>(0xab), "[  0x00000000000000ab]"},
    {"[%-20p]", reinterpret_cast<const void*>(0xab), "[0x00000000000000ab  ]"},
    {"%s", static_cast<const char*>(nullptr), "(null)"},
    {"[%8s]", static_cast<const char*>(nullptr), "[  (null)]"},
    {"[%.3s]", static_cast<const char*>(nullptr), "[(nu]"},
    {"%y%d", 7, "y7"},  // Unknown conversions print themselves and consume nothing.
    {"[%-5y]", 7, "[y]"},
    {"[%5%]", 7, "[%]"},
    {"abc%", 7, "abc"},  // A directive cut short prints nothing.
    {"abc%-5", 7, "abc"},
    {"abc%.*", 7, "abc"},
    // C keeps P significant digits under '#' even after a carry; glibc drops one.
    {"%#.2g", 99.5, "1.0e+02"},
};
INSTANTIATE_TEST_SUITE_P(PointersAndOddities, OwnBehaviour, testing::ValuesIn(kPointerAndOddCases));

// ---- Other paths ------------------------------------------------------------------------------

TEST(Print, PercentNConsumesItsPointerAndWritesNothing) {
    int untouched = 7;
    char buffer[32];
    // `%n` consumes its pointer, so the following `%d` still receives 5. The 'n' is printed as
    // text, giving "anb5" with length 4, and the int is left at 7.
    EXPECT_EQ(print_snprintf(buffer, sizeof(buffer), "a%nb%d", &untouched, 5), 4);
    EXPECT_STREQ(buffer, "anb5");
    EXPECT_EQ(untouched, 7);
}

TEST(Print, LongDoubleIsReadWholeSoLaterArgumentsStayInPlace) {
    // If the long double were read as a plain double, the vararg position would be off and `%d`
    // would not print 42.
    EXPECT_EQ(ours("%Lf|%d", 1.5L, 42), "1.500000|42");
}

TEST(Print, PrecisionBoundsTheBytesReadFromAString) {
    // The array has no NUL, so a correct precision stops reading after at most three bytes.
    const char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(ours("[%.3s]", unterminated), "[abc]");
    EXPECT_EQ(ours("[%.*s]", 2, unterminated), "[ab]");
}

TEST(Print, TypicalLogLinesMatchCLibrary) {
    // Mixes widths, flags, `%%` and a signed fixed value in one line, as log output would.
    const char* format = "[%8lu] %-6s %s:%d: temp=%+.1f C, load=%3u%%, id=%#06x\n";
    EXPECT_EQ(ours(format, 123456789UL, "WARN", "sensor.cpp", 42, -3.25, 87u, 0xbeefu),
              theirs(format, 123456789UL, "WARN", "sensor.cpp", 42, -3.25, 87u, 0xbeefu));
}

// Every size from 0 to past the full length: same return, same bytes, NUL
// always written, and not one byte written beyond `size`.
TEST(Print, SnprintfTruncatesLikeCLibrary) {
    const char* format = "%s=%05d|%-6.2f|%#x";
    // `run` applies either `snprintf` to the same format and arguments.
    const auto run = [&](auto formatter, char* buffer, size_t size) {
        return formatter(buffer, size, format, "level", -42, 3.14159, 255u);
    };
    const auto our_snprintf = [](char* b, size_t n, const char* f, auto... v) {
        return print_snprintf(b, n, f, v...);
    };
    const auto c_snprintf = [](char* b, size_t n, const char* f, auto... v) {
        return std::snprintf(b, n, f, v...);
    };
    // With a null buffer and size 0 the C library only measures: "level=-0042|3.14  |0xff" is 23
    // bytes.
    const int full_length = run(c_snprintf, nullptr, 0);
    ASSERT_GT(full_length, 0);
    // Sizes 0 through `full_length + 2` (0 to 25 here) cover nothing written, every truncation
    // point, and room to spare; all fit in the 64-byte arrays.
    for(size_t size = 0; size <= static_cast<size_t>(full_length) + 2; ++size) {
        char expected[64];
        char actual[64];
        // Pre-filling both arrays with '#' makes a missing NUL or a byte written past `size` show
        // up as a difference.
        std::memset(expected, '#', sizeof(expected));
        std::memset(actual, '#', sizeof(actual));
        // The return is always the full untruncated length, whatever `size` allows.
        EXPECT_EQ(run(our_snprintf, actual, size), full_length) << "size " << size;
        run(c_snprintf, expected, size);
        EXPECT_EQ(std::string(actual, sizeof(actual)), std::string(expected, sizeof(expected)))
            << "size " << size;
    }
}

TEST(Print, SizeZeroAcceptsNullBufferAndMeasures) {
    // Measures "12345-abc", 9 bytes, without touching the buffer.
    EXPECT_EQ(print_snprintf(nullptr, 0, "%d-%s", 12345, "abc"), 9);
}

// These calls overflow on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-overflow"
TEST(Print, OutputBeyondIntMaxReturnsMinusOne) {
    // Each part fits in an int, but their sum passes INT_MAX, so the call returns −1.
    EXPECT_EQ(print_snprintf(nullptr, 0, "%*d%*d", INT_MAX, 1, INT_MAX, 1), -1);
    EXPECT_EQ(print_snprintf(nullptr, 0, "%.2147483647f", 1.0), -1);
    // A total of exactly INT_MAX is still representable and is returned.
    EXPECT_EQ(print_snprintf(nullptr, 0, "%*d", INT_MAX, 1), INT_MAX);
}
#pragma GCC diagnostic pop

struct Pieces {
    std::string text;
    std::vector<size_t> sizes;
};

// Records each callback's bytes and size, so the test can check both the joined text and how it
// was split.
void collect(const char* data, size_t size, void* context) {
    auto* pieces = static_cast<Pieces*>(context);
    pieces->text.append(data, size);
    pieces->sizes.push_back(size);
}

struct ChunkCase {
    const char* format;
    int width;
    const char* text;
};

// The callback gets the same text in as few pieces as a 64-byte chunk allows,
// never an empty one, whether the text comes from literals, padding or values.
TEST(Print, CallbackReceivesWholeChunks) {
    const std::string long_literal(150, 'x');
    // Chunk counts follow from the text's length: the 150-byte literal gives three pieces (64, 64,
    // 22), "[%*s]" padded to 200 gives 202 bytes in four pieces, and an empty result gives no
    // callback at all.
    const ChunkCase cases[] = {
        {"short %*s", 3, "line"},         {"[%*s]", 200, "padded"}, {"[%-*s]", 130, "left"},
        {"%*s", 64, "exactly one chunk"}, {"%*s", 0, ""},           {long_literal.c_str(), 0, ""},
    };
    for(const ChunkCase& c : cases) {
        Pieces pieces;
        const int length = print_format(collect, &pieces, c.format, c.width, c.text);
        EXPECT_EQ(pieces.text, theirs(c.format, c.width, c.text)) << c.format;
        EXPECT_EQ(length, static_cast<int>(pieces.text.size())) << c.format;
        // Ceiling division, `(n + 63) / 64`: the fewest 64-byte pieces that can hold n bytes.
        EXPECT_EQ(pieces.sizes.size(), (pieces.text.size() + 63) / 64) << c.format;
        for(size_t size : pieces.sizes) {
            EXPECT_GT(size, 0u);
            EXPECT_LE(size, 64u);
        }
    }
}

TEST(Print, NullCallbackOnlyMeasures) {
    // With no callback the text goes nowhere, but the length is still counted: width 100 gives
    // 100.
    EXPECT_EQ(print_format(nullptr, nullptr, "%*d", 100, 7), 100);
}

// The formatter keeps no state between calls, so threads may format at once.
TEST(Print, ConcurrentCallsAgree) {
    std::vector<std::thread> threads;
    // Each thread counts only into its own slot, so no two threads write the same element.
    std::vector<int> mismatches(4, 0);
    for(size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&mismatches, t] {
            for(int i = 0; i < 2000; ++i) {
                char buffer[64];
                // `t` in the text makes each thread's output distinct, and `i / 8.0` is exact in
                // binary, so `%.3f` of it is deterministic.
                print_snprintf(buffer, sizeof(buffer), "%zu:%d:%.3f:%s", t, i, i / 8.0, "ok");
                char expected[64];
                std::snprintf(expected, sizeof(expected), "%zu:%d:%.3f:%s", t, i, i / 8.0, "ok");
                if(std::strcmp(buffer, expected) != 0) ++mismatches[t];
            }
        });
    }
    for(std::thread& thread : threads)
        thread.join();
    for(int count : mismatches)
        EXPECT_EQ(count, 0);
}

}  // namespace
