/*
 * Formats printf-style output: format_into walks the format, copying literal runs straight out
 * and, for each '%', parsing a Directive, fetching its argument from a copied va_list and turning
 * it into a Field that write_field pads to the width. Every byte goes through Output, which
 * batches into a 64-byte chunk for a callback or writes into a caller's buffer, and counts
 * everything either way. Floating-point values are converted without the C library: the double is
 * split into mantissa and binary exponent and scaled by a power of ten in 128-bit integer
 * arithmetic, so up to 9 fraction digits come out correctly rounded, with zeros after them.
 * print_vformat and print_vsnprintf are the two entry points; the variadic functions wrap them.
 */
#include "print/print.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

// Choices where C leaves room or where this formatter differs from it:
// - "%n" never writes anything: it prints "n" but still consumes its pointer so
//   the arguments after it stay in place. Any other unknown conversion character
//   is printed as itself and consumes nothing.
// - A directive cut short by the end of the format prints nothing.
// - "%p" is always "0x" and every hex digit of the pointer, null included.
// - A null "%s" prints "(null)", cut by the precision like any other string.
// - "l" does nothing to "%c" and "%s": the firmware has no wide characters.
//   "L" reads a long double and prints it as a double, so that the arguments
//   that follow are still read from the right place.
// - Widths and precisions above INT_MAX saturate; output longer than INT_MAX
//   returns -1, as C's printf does.
// - A null callback only measures: print_vformat then returns the length.

namespace {

using std::string_view;

// ---- Output ------------------------------------------------------------------------------------

// Collects output in a local chunk and hands it to the callback when full, so
// the callback runs once per chunk rather than once per character. For
// print_vsnprintf it writes straight into the caller's buffer instead, and
// once that is full only counts what would have followed.
class Output {
public:
    // Callback mode: buffer_ points at chunk_ from the start, so each drain sends the chunk to the
    // callback and reuses it.
    Output(PrintWriteCallback write, void* context)
        : write_(write), context_(context), buffer_(chunk_), capacity_(sizeof(chunk_)) {}

    // Buffer mode: write_ stays null. When the destination is full, drain switches buffer_ to
    // chunk_ without calling anything, and from then on discarding() is true. For example, with
    // capacity 4, "abcdef" copies "abcd", drains (drained_ = 4), then adds 2 to drained_, so
    // total() is 6.
    Output(char* destination, size_t capacity) : buffer_(destination), capacity_(capacity) {}

    void put(char c) {
        // Draining before the write guarantees one free byte; in buffer mode the first full drain
        // abandons the destination, and from then on characters land in chunk_ only to be counted.
        if(used_ == capacity_) drain();
        buffer_[used_++] = c;
    }

    void put(string_view text) {
        if(text.empty()) return;  // An empty view may hold a null pointer, and so may buffer_.
        // The fast path is one memcpy when the text fits in what is left of the current buffer.
        if(text.size() <= capacity_ - used_) {
            std::memcpy(buffer_ + used_, text.data(), text.size());
            used_ += text.size();
            return;
        }
        put_slowly(text.data(), text.size());
    }

    void fill(char c, size_t count) {
        if(count == 0) return;
        if(count <= capacity_ - used_) {
            std::memset(buffer_ + used_, c, count);
            used_ += count;
            return;
        }
        fill_slowly(c, count);
    }

    // Moves the buffered bytes into the drained count, giving them to the callback first when
    // there is one; in buffer mode the bytes stay where they are in the destination.
    void flush() {
        if(used_ > 0 && write_ != nullptr) write_(buffer_, used_, context_);
        drained_ += used_;
        used_ = 0;
    }

    // The full length the format produced, including any bytes that were only counted; this is
    // what the entry points return.
    size_t total() const { return drained_ + used_; }

private:
    // True once nothing more can reach anyone: only the count matters then.
    bool discarding() const { return write_ == nullptr && buffer_ == chunk_; }

    // After any drain, buffer_ is chunk_ for good: in buffer mode this is the point where the
    // caller's destination stops being written.
    void drain() {
        flush();
        buffer_ = chunk_;
        capacity_ = sizeof(chunk_);
    }

    void put_slowly(const char* data, size_t size) {
        while(size > 0) {
            if(used_ == capacity_) drain();
            if(discarding()) {
                drained_ += size;
                return;
            }
            // Copies as much as fits, so a long string reaches the callback in chunk-sized pieces.
            const size_t piece = std::min(size, capacity_ - used_);
            std::memcpy(buffer_ + used_, data, piece);
            used_ += piece;
            data += piece;
            size -= piece;
        }
    }

    void fill_slowly(char c, size_t count) {
        while(count > 0) {
            if(used_ == capacity_) drain();
            if(discarding()) {
                drained_ += count;
                return;
            }
            const size_t piece = std::min(count, capacity_ - used_);
            std::memset(buffer_ + used_, c, piece);
            used_ += piece;
            count -= piece;
        }
    }

    PrintWriteCallback write_ = nullptr;
    void* context_ = nullptr;
    // Either chunk_ or the caller's destination, which may be null when its capacity is 0.
    char* buffer_;
    size_t capacity_;
    // Bytes written into buffer_ since the last drain; never above capacity_.
    size_t used_ = 0;
    // Bytes already flushed or counted without being stored.
    size_t drained_ = 0;
    char chunk_[64];
};

// ---- Directives --------------------------------------------------------------------------------

enum class Length {
    kDefault,
    kChar,
    kShort,
    kLong,
    kLongLong,
    kIntMax,
    kSize,
    kPtrDiff,
    // Only the float conversions read differently for this; integer conversions with 'L' take
    // their default cases and read an int or unsigned.
    kLongDouble
};

// Marks that no precision was given; a negative '*' precision is also mapped here, since C treats
// it as absent.
constexpr int kNoPrecision = -1;

struct Directive {
    bool left_justify = false;
    bool force_sign = false;
    bool space_sign = false;
    bool alternate = false;
    bool zero_pad = false;
    // Never negative once parsed: a negative '*' width becomes left justification.
    int width = 0;
    int precision = kNoPrecision;
    Length length = Length::kDefault;
    char conversion = '\0';
};

// va_list may be an array type; wrapping it lets helpers share one by reference.
struct Arguments {
    va_list list;
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads decimal digits and stops at the first non-digit, returning 0 when there are none, so "%.f"
// gets precision 0. The test saturates instead of overflowing: at 214748364 a digit of 8 gives
// INT_MAX, and a digit of 7 gives exactly 2147483647.
int parse_count(const char*& cursor) {
    int value = 0;
    while(is_digit(*cursor)) {
        const int digit = *cursor++ - '0';
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return value;
}

// Flags may repeat and come in any order; the loop stops on the first non-flag character without
// consuming it. '0' counts as a flag only here, before the width digits.
void parse_flags(const char*& cursor, Directive& directive) {
    for(;; ++cursor) {
        switch(*cursor) {
        case '-':
            directive.left_justify = true;
            break;
        case '+':
            directive.force_sign = true;
            break;
        case ' ':
            directive.space_sign = true;
            break;
        case '#':
            directive.alternate = true;
            break;
        case '0':
            directive.zero_pad = true;
            break;
        default:
            return;
        }
    }
}

// A '*' width takes the next int argument. A negative width turns on left justification and uses
// its magnitude; INT_MIN maps to INT_MAX because negating it would overflow.
void parse_width(const char*& cursor, Arguments& arguments, Directive& directive) {
    if(*cursor != '*') {
        directive.width = parse_count(cursor);
        return;
    }
    ++cursor;
    const int width = va_arg(arguments.list, int);
    if(width < 0) {
        directive.left_justify = true;
        directive.width = width == INT_MIN ? INT_MAX : -width;
    } else {
        directive.width = width;
    }
}

void parse_precision(const char*& cursor, Arguments& arguments, Directive& directive) {
    if(*cursor != '.') return;
    ++cursor;
    if(*cursor != '*') {
        directive.precision = parse_count(cursor);
        return;
    }
    ++cursor;
    const int precision = va_arg(arguments.list, int);
    directive.precision = precision < 0 ? kNoPrecision : precision;
}

// A single character of lookahead tells "hh" from "h" and "ll" from "l"; the cursor ends just
// after the modifier.
Length parse_length(const char*& cursor) {
    switch(*cursor) {
    case 'h':
        if(*++cursor != 'h') return Length::kShort;
        ++cursor;
        return Length::kChar;
    case 'l':
        if(*++cursor != 'l') return Length::kLong;
        ++cursor;
        return Length::kLongLong;
    case 'j':
        ++cursor;
        return Length::kIntMax;
    case 'z':
        ++cursor;
        return Length::kSize;
    case 't':
        ++cursor;
        return Length::kPtrDiff;
    case 'L':
        ++cursor;
        return Length::kLongDouble;
    default:
        return Length::kDefault;
    }
}

// Reads one directive after its '%'; leaves `cursor` past its conversion
// character, or on the terminating NUL when the format ends inside it.
Directive parse_directive(const char*& cursor, Arguments& arguments) {
    Directive directive;
    // The order follows C's syntax and also fixes the argument order: a '*' width consumes its int
    // before a '*' precision does.
    parse_flags(cursor, directive);
    parse_width(cursor, arguments, directive);
    parse_precision(cursor, arguments, directive);
    directive.length = parse_length(cursor);
    directive.conversion = *cursor;
    // Staying on the NUL lets format_into see that the format has ended.
    if(*cursor != '\0') ++cursor;
    return directive;
}

// ---- Fields ------------------------------------------------------------------------------------

// One converted value: [prefix][zeros][body][trailing zeros][tail], padded to the width.
struct Field {
    string_view prefix;
    size_t zeros = 0;
    string_view body;
    size_t trailing_zeros = 0;
    string_view tail;
};

// With the '0' flag, when zero_fill is allowed and the field is not left-justified, the padding
// becomes zeros between the prefix and the body, so "%06d" of -42 gives prefix "-", 3 zeros and
// "42", which is "-00042". Strings, characters, NaN, infinities and integers with a precision pass
// zero_fill false and always pad with spaces.
void write_field(Output& output, const Directive& directive, const Field& field, bool zero_fill) {
    const size_t length = field.prefix.size() + field.zeros + field.body.size() +
                          field.trailing_zeros + field.tail.size();
    // The width is never negative after parsing, so the cast keeps its value.
    const auto width = static_cast<size_t>(directive.width);
    size_t padding = width > length ? width - length : 0;
    size_t zeros = field.zeros;
    if(zero_fill && directive.zero_pad && !directive.left_justify) {
        zeros += padding;
        padding = 0;
    }
    if(!directive.left_justify) output.fill(' ', padding);
    output.put(field.prefix);
    output.fill('0', zeros);
    output.put(field.body);
    output.fill('0', field.trailing_zeros);
    output.put(field.tail);
    if(directive.left_justify) output.fill(' ', padding);
}

Field plain_field(string_view prefix, string_view body) {
    return {prefix, 0, body, 0, {}};
}

// '+' wins over ' ' when both are given, as in C.
string_view sign_prefix(bool negative, const Directive& directive) {
    if(negative) return "-";
    if(directive.force_sign) return "+";
    if(directive.space_sign) return " ";
    return {};
}

// ---- Integers ----------------------------------------------------------------------------------

constexpr auto kDigitPairs = [] {
    // Entry i holds the two digits of i, "00" to "99", so write_decimal can emit two digits for
    // each division by 100.
    std::array<char, 200> pairs{};
    for(int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the digits of `value` so that they end at `end`; returns where they start.
char* write_decimal(uintmax_t value, char* end) {
    // For 1234, "34" is written first and the value becomes 12, then "12" goes in front of it,
    // giving "1234".
    while(value >= 100) {
        end -= 2;
        std::memcpy(end, &kDigitPairs[(value % 100) * 2], 2);
        value /= 100;
    }
    if(value >= 10) {
        end -= 2;
        std::memcpy(end, &kDigitPairs[value * 2], 2);
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

// Takes one digit per group of bits from the low end. The do-while writes a single "0" for zero;
// for example, with 4 bits per digit the mask is 0xF.
char* write_power_of_two_base(uintmax_t value, unsigned bits_per_digit, bool upper, char* end) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const uintmax_t mask = (uintmax_t{1} << bits_per_digit) - 1;
    do {
        *--end = digits[value & mask];
        value >>= bits_per_digit;
    } while(value != 0);
    return end;
}

// Any base other than 2, 8 or 16 is written in decimal.
char* write_digits(uintmax_t value, unsigned base, bool upper, char* end) {
    switch(base) {
    case 2:
        return write_power_of_two_base(value, 1, upper, end);
    case 8:
        return write_power_of_two_base(value, 3, upper, end);
    case 16:
        return write_power_of_two_base(value, 4, upper, end);
    default:
        return write_decimal(value, end);
    }
}

// Base 2 needs one digit per bit, more than any other base, so this buffer holds any uintmax_t in
// every base.
constexpr size_t kMaxIntegerDigits = sizeof(uintmax_t) * CHAR_BIT;

// `prefix` is the sign or radix marker; precision and '#' for octal are applied here.
void write_integer(Output& output,
                   const Directive& directive,
                   uintmax_t magnitude,
                   unsigned base,
                   string_view prefix) {
    char buffer[kMaxIntegerDigits];
    char* const end = buffer + sizeof(buffer);
    const bool upper = directive.conversion == 'X';
    char* first = write_digits(magnitude, base, upper, end);
    // As in C, a zero with precision 0 prints no digits at all.
    if(magnitude == 0 && directive.precision == 0) first = end;

    const auto digit_count = static_cast<size_t>(end - first);
    const auto precision = static_cast<size_t>(std::max(directive.precision, 0));
    // The precision sets the minimum number of digits: "%.5d" of 42 adds 3 zeros.
    size_t zeros = precision > digit_count ? precision - digit_count : 0;
    const bool starts_with_zero = zeros > 0 || (digit_count > 0 && *first == '0');
    // '#' with octal only guarantees a leading 0. "%#o" of 8 gives "010", 0 stays "0", and 0 with
    // precision 0 has no digits, so it gets its single zero back.
    if(base == 8 && directive.alternate && !starts_with_zero) zeros = 1;

    // As in C, a given precision turns off the '0' flag for integers.
    const bool zero_fill = directive.precision == kNoPrecision;
    const Field field{prefix, zeros, string_view(first, digit_count), 0, {}};
    write_field(output, directive, field, zero_fill);
}

intmax_t fetch_signed(Arguments& arguments, Length length) {
    switch(length) {
    case Length::kChar:
        // Char and short arguments arrive promoted to int, so they are read as int and then
        // narrowed back.
        return static_cast<signed char>(va_arg(arguments.list, int));
    case Length::kShort:
        return static_cast<short>(va_arg(arguments.list, int));
    case Length::kLong:
        return va_arg(arguments.list, long);
    case Length::kLongLong:
        return va_arg(arguments.list, long long);
    case Length::kIntMax:
        return va_arg(arguments.list, intmax_t);
    case Length::kSize:
        // The signed type of size_t's width, for "%zd".
        return va_arg(arguments.list, std::make_signed_t<size_t>);
    case Length::kPtrDiff:
        return va_arg(arguments.list, ptrdiff_t);
    default:
        return va_arg(arguments.list, int);
    }
}

uintmax_t fetch_unsigned(Arguments& arguments, Length length) {
    switch(length) {
    case Length::kChar:
        return static_cast<unsigned char>(va_arg(arguments.list, unsigned));
    case Length::kShort:
        return static_cast<unsigned short>(va_arg(arguments.list, unsigned));
    case Length::kLong:
        return va_arg(arguments.list, unsigned long);
    case Length::kLongLong:
        return va_arg(arguments.list, unsigned long long);
    case Length::kIntMax:
        return va_arg(arguments.list, uintmax_t);
    case Length::kSize:
        return va_arg(arguments.list, size_t);
    case Length::kPtrDiff:
        return va_arg(arguments.list, std::make_unsigned_t<ptrdiff_t>);
    default:
        return va_arg(arguments.list, unsigned);
    }
}

void write_signed(Output& output, const Directive& directive, Arguments& arguments) {
    const intmax_t value = fetch_signed(arguments, directive.length);
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps INTMAX_MIN defined.
    const uintmax_t magnitude =
        negative ? uintmax_t{0} - static_cast<uintmax_t>(value) : static_cast<uintmax_t>(value);
    write_integer(output, directive, magnitude, 10, sign_prefix(negative, directive));
}

void write_unsigned(Output& output, const Directive& directive, Arguments& arguments) {
    const uintmax_t value = fetch_unsigned(arguments, directive.length);
    unsigned base = 10;
    string_view prefix;
    switch(directive.conversion) {
    case 'o':
        base = 8;
        break;
    case 'x':
        base = 16;
        prefix = "0x";
        break;
    case 'X':
        base = 16;
        prefix = "0X";
        break;
    case 'b':
        base = 2;
        prefix = "0b";
        break;
    default:
        break;
    }
    // As in C, the "0x", "0X" or "0b" prefix is dropped for zero. Octal never has a prefix here;
    // its '#' is handled in write_integer.
    if(!directive.alternate || value == 0) prefix = {};
    write_integer(output, directive, value, base, prefix);
}

// The precision is fixed at two hex digits per pointer byte, so a 4-byte null pointer prints as
// "0x00000000". Because a precision is set, the '0' flag pads with spaces; the width still
// applies.
void write_pointer(Output& output, const Directive& directive, Arguments& arguments) {
    const auto value = reinterpret_cast<uintptr_t>(va_arg(arguments.list, void*));
    Directive digits = directive;
    digits.conversion = 'x';
    digits.precision = static_cast<int>(sizeof(void*) * 2);
    write_integer(output, digits, value, 16, "0x");
}

// ---- Characters and strings --------------------------------------------------------------------

void write_character(Output& output, const Directive& directive, Arguments& arguments) {
    // The char arrives promoted to int. The view points at the local c, which is only used before
    // the function returns.
    const char c = static_cast<char>(va_arg(arguments.list, int));
    write_field(output, directive, plain_field({}, string_view(&c, 1)), false);
}

// Reads no further than `limit` bytes, so unterminated arrays are fine with a precision.
size_t bounded_length(const char* text, size_t limit) {
    size_t length = 0;
    while(length < limit && text[length] != '\0')
        ++length;
    return length;
}

void write_string(Output& output, const Directive& directive, Arguments& arguments) {
    const char* text = va_arg(arguments.list, const char*);
    // The substitute is cut by the precision like any other string: "%.3s" of null prints "(nu".
    if(text == nullptr) text = "(null)";
    // Without a precision the string must be NUL-terminated.
    const size_t length = directive.precision == kNoPrecision
                              ? std::strlen(text)
                              : bounded_length(text, static_cast<size_t>(directive.precision));
    write_field(output, directive, plain_field({}, string_view(text, length)), false);
}

// ---- Floating point ----------------------------------------------------------------------------

// Fraction digits beyond these are written as zeros.
constexpr size_t kComputedDecimals = 9;
// Above this "%f" switches to exponent form, which keeps every scaled value in 64 bits.
constexpr double kLargestFixed = 1e9;
// The longest text is 20 characters ("1000000000." and 9 decimals, or "9.999999999e-308");
// FloatText still refuses to write past its end.
constexpr size_t kFloatTextCapacity = 32;

// Holds 10^0 to 10^19; 10^19 is the largest power of ten below 2^64.
constexpr auto kPowersOfTen = [] {
    std::array<uint64_t, 20> powers{};
    uint64_t power = 1;
    for(uint64_t& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// value = mantissa * 2^exponent, exactly.
struct BinaryFloat {
    // Holds 53 significant bits at most.
    uint64_t mantissa;
    int exponent;
};

// A zero biased exponent means a subnormal: it has no implicit bit, and its exponent is -1074.
// Otherwise bit 52 is added and the exponent is unbiased by 1075 (1023 plus 52 fraction bits). For
// 1.0: mantissa 2^52 and exponent -52. The sign bit is masked off.
BinaryFloat decompose(double magnitude) {
    const auto bits = std::bit_cast<uint64_t>(magnitude);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const int biased_exponent = static_cast<int>(bits >> 52) & 0x7ff;
    if(biased_exponent == 0) return {fraction, -1074};
    return {fraction | (uint64_t{1} << 52), biased_exponent - 1075};
}

// A 128-bit number, portable to targets without a 128-bit integer type.
struct Wide {
    uint64_t high;
    uint64_t low;
};

// Schoolbook multiplication on 32-bit halves. middle cannot overflow: its largest value is
// (2^32-1)^2 + 2(2^32-1), which is exactly 2^64-1.
Wide multiply(uint64_t a, uint64_t b) {
    constexpr uint64_t kLow32 = 0xffffffffu;
    const uint64_t low_low = (a & kLow32) * (b & kLow32);
    const uint64_t high_low = (a >> 32) * (b & kLow32);
    const uint64_t low_high = (a & kLow32) * (b >> 32);
    const uint64_t high_high = (a >> 32) * (b >> 32);
    const uint64_t middle = (low_low >> 32) + (high_low & kLow32) + low_high;
    return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & kLow32)};
}

bool bit_is_set(const Wide& value, int index) {
    return index < 64 ? (value.low >> index) & 1 : (value.high >> (index - 64)) & 1;
}

// Tests the bits strictly below index, which decides whether a half-way bit is an exact tie.
bool any_bit_below(const Wide& value, int index) {
    if(index < 64) return index > 0 && (value.low & ((uint64_t{1} << index) - 1)) != 0;
    if(value.low != 0) return true;
    return index > 64 && (value.high & ((uint64_t{1} << (index - 64)) - 1)) != 0;
}

// Ties round to even, as C's do.
uint64_t round_half_even(uint64_t quotient, bool above_half, bool exact_half) {
    // A tie with quotient 2 stays 2, and a tie with quotient 3 becomes 4.
    const bool round_up = above_half && (!exact_half || (quotient & 1) != 0);
    return quotient + (round_up ? 1 : 0);
}

// value / 2^shift, rounded; nothing when the quotient needs more than 63 bits.
std::optional<uint64_t> shift_right_rounded(const Wide& value, int shift) {
    if(shift >= 128) return 0;  // Products here stay below 2^117: less than half.
    // For shift below 64, any high bits left after the shift would put the quotient at 2^64 or
    // more.
    if(shift < 64 && (value.high >> shift) != 0) return std::nullopt;
    const uint64_t quotient = shift < 64 ? (value.low >> shift) | (value.high << (64 - shift))
                                         : value.high >> (shift - 64);
    // Quotients needing all 64 bits are refused, so adding the rounding carry can never overflow.
    if((quotient >> 63) != 0) return std::nullopt;
    // Bit shift-1 is the first bit dropped and is worth exactly one half; the value is an exact
    // tie only when every bit below it is clear.
    const bool above_half = bit_is_set(value, shift - 1);
    return round_half_even(quotient, above_half, above_half && !any_bit_below(value, shift - 1));
}

// numerator / denominator, rounded.
uint64_t divide_rounded(uint64_t numerator, uint64_t denominator) {
    // Comparing remainder with denominator - remainder decides the half without computing 2 *
    // remainder, which could overflow. 25/10 is a tie and stays 2; 35/10 becomes 4.
    const uint64_t quotient = numerator / denominator;
    const uint64_t remainder = numerator % denominator;
    const uint64_t rest = denominator - remainder;
    return round_half_even(quotient, remainder >= rest, remainder == rest);
}

// magnitude * 10^power, correctly rounded from the exact binary value; nothing
// when that takes more than 128-bit arithmetic or the result more than 63 bits.
std::optional<uint64_t> scale_exactly(double magnitude, int power) {
    constexpr int kLargestPower = static_cast<int>(kPowersOfTen.size()) - 1;
    // The power is limited to ±19 by the table.
    if(power > kLargestPower || power < -kLargestPower) return std::nullopt;
    const auto [mantissa, exponent] = decompose(magnitude);
    if(power >= 0) {
        if(exponent >= 0) return std::nullopt;  // Integers this large are never scaled up.
        // value * 10^power is mantissa * 10^power / 2^-exponent. The product is below 2^53 *
        // 10^19, so it fits in 128 bits.
        return shift_right_rounded(multiply(mantissa, kPowersOfTen[power]), -exponent);
    }
    // For a negative power, a positive binary exponent moves into the numerator and a negative one
    // into the denominator, and one rounded division gives the result.
    uint64_t numerator = mantissa;
    uint64_t denominator = kPowersOfTen[-power];
    if(exponent >= 0) {
        // Shifting the mantissa by more than 64 bits in total would lose its top bits.
        if(std::bit_width(mantissa) + exponent > 64) return std::nullopt;
        numerator <<= exponent;
    } else {
        if(-exponent >= 64 || denominator > (UINT64_MAX >> -exponent)) return std::nullopt;
        denominator <<= -exponent;
    }
    return divide_rounded(numerator, denominator);
}

// magnitude * 10^decimals; callers keep magnitude <= 1e9 and decimals <= 9, which always fits.
uint64_t round_to_decimals(double magnitude, size_t decimals) {
    return *scale_exactly(magnitude, static_cast<int>(decimals));
}

// Steps in factors of 1e22, the largest exact power: a power of 30 is *1e22 then *1e8. More than
// one step can round twice, so the result only guides the estimate and the fallback rounding.
double scale_by_power_of_ten(double value, int power) {
    constexpr int kLargestExact = static_cast<int>(kExactPowersOfTen.size()) - 1;
    while(power > kLargestExact) {
        value *= kExactPowersOfTen[kLargestExact];
        power -= kLargestExact;
    }
    while(power < -kLargestExact) {
        value /= kExactPowersOfTen[kLargestExact];
        power += kLargestExact;
    }
    return power >= 0 ? value * kExactPowersOfTen[power] : value / kExactPowersOfTen[-power];
}

// floor(log10(magnitude)), give or take one.
int estimate_decimal_exponent(double magnitude) {
    const auto [mantissa, exponent] = decompose(magnitude);
    // The position of the top set bit, so that 2^binary_exponent <= magnitude.
    const int binary_exponent = exponent + std::bit_width(mantissa) - 1;
    // For 1000, binary_exponent is 9 and 9 * 78913 >> 18 gives 2, one below the true 3;
    // to_scientific corrects this. For negative values the arithmetic shift floors.
    return (binary_exponent * 78913) >> 18;  // 78913 / 2^18 is just above log10(2).
}

// magnitude ~ significand * 10^(exponent - decimals), significand holding decimals + 1 digits.
struct Scientific {
    uint64_t significand;
    int exponent;
};

Scientific to_scientific(double magnitude, size_t decimals) {
    // Zero gives significand 0 and exponent 0, which prints as "0.000000e+00".
    if(magnitude == 0) return {0, 0};
    int exponent = estimate_decimal_exponent(magnitude);
    double scaled = scale_by_power_of_ten(magnitude, -exponent);
    // At most two corrections bring scaled into [1, 10), which covers the estimate's error of one.
    for(int attempt = 0; attempt < 2 && (scaled >= 10 || scaled < 1); ++attempt) {
        exponent += scaled >= 10 ? 1 : -1;
        scaled = scale_by_power_of_ten(magnitude, -exponent);
    }
    // Round from the exact value where 128 bits reach the last digit (magnitudes
    // from about 1e-10 up to 2^64); beyond, from the scaled value, a few ulps off at worst.
    const std::optional<uint64_t> exact =
        scale_exactly(magnitude, static_cast<int>(decimals) - exponent);
    // The fallback always fits: scaled is below 10 and decimals is at most 9.
    uint64_t significand = exact ? *exact : round_to_decimals(scaled, decimals);
    // For example, 9.9999999996 at 9 decimals rounds to 10^10, which becomes 10^9 with the
    // exponent one higher.
    if(significand >= kPowersOfTen[decimals + 1]) {  // Rounding carried into a new digit.
        significand /= 10;
        ++exponent;
    }
    return {significand, exponent};
}

// The digits of a finite number, with the place where uncomputed fraction
// digits go as zeros: between the fraction and the exponent.
class FloatText {
public:
    void append(char c) {
        // Characters past the capacity are dropped silently.
        if(length_ < kFloatTextCapacity) chars_[length_++] = c;
    }

    void append_number(uint64_t value) {
        char digits[20];
        char* const end = digits + sizeof(digits);
        const char* first = write_decimal(value, end);
        while(first != end)
            append(*first++);
    }

    // Writes exactly count digits, zero-padded on the left: 5 with a count of 3 gives "005".
    // Digits above count are not written.
    void append_digits(uint64_t value, size_t count) {
        const size_t start = length_;
        for(size_t i = 0; i < count; ++i)
            append('0');
        for(size_t i = length_; i > start; value /= 10)
            chars_[--i] = static_cast<char>('0' + value % 10);
    }

    // Marks where head() ends and tail() begins; write_field puts extra_zeros zeros between them.
    void end_fraction(size_t extra_zeros) {
        fraction_end_ = length_;
        extra_zeros_ = extra_zeros;
    }

    // "%g" without '#': no trailing fraction zeros, and no point left alone.
    void strip_trailing_zeros() {
        // Only a number with a point is touched, and the scan stops at the point at the latest:
        // "1.500000" becomes "1.5" and "2.000" becomes "2".
        const string_view number = head();
        if(number.find('.') == string_view::npos) return;
        size_t end = number.size();
        while(chars_[end - 1] == '0')
            --end;
        if(chars_[end - 1] == '.') --end;
        // Moves the exponent tail left to follow the shortened digits, so "1.50000e+05" becomes
        // "1.5e+05".
        std::memmove(chars_ + end, chars_ + fraction_end_, length_ - fraction_end_);
        length_ -= fraction_end_ - end;
        fraction_end_ = end;
        extra_zeros_ = 0;
    }

    string_view head() const { return {chars_, fraction_end_}; }
    size_t extra_zeros() const { return extra_zeros_; }
    string_view tail() const { return {chars_ + fraction_end_, length_ - fraction_end_}; }

private:
    char chars_[kFloatTextCapacity];
    size_t length_ = 0;
    size_t fraction_end_ = 0;
    size_t extra_zeros_ = 0;
};

void append_fraction(
    FloatText& text, uint64_t fraction, size_t precision, size_t decimals, bool alternate) {
    // As in C, the point shows when there is a fraction or '#' asks for it.
    if(precision > 0 || alternate) text.append('.');
    text.append_digits(fraction, decimals);
    // Precision 12 computes 9 decimals and leaves 3 extra zeros.
    text.end_fraction(precision - decimals);
}

FloatText fixed_text(double magnitude, size_t precision, bool alternate) {
    const size_t decimals = std::min(precision, kComputedDecimals);
    // 3.14159 at precision 2 gives 314, which is split into "3" and ".14". Callers keep magnitude
    // at or below 1e9.
    const uint64_t scaled = round_to_decimals(magnitude, decimals);
    FloatText text;
    text.append_number(scaled / kPowersOfTen[decimals]);
    append_fraction(text, scaled % kPowersOfTen[decimals], precision, decimals, alternate);
    return text;
}

FloatText scientific_text(Scientific number, size_t precision, bool alternate, bool upper) {
    const size_t decimals = std::min(precision, kComputedDecimals);
    FloatText text;
    // The significand holds decimals + 1 digits: 123456 with 5 decimals gives "1" then ".23456".
    text.append_number(number.significand / kPowersOfTen[decimals]);
    append_fraction(text, number.significand % kPowersOfTen[decimals], precision, decimals,
                    alternate);
    text.append(upper ? 'E' : 'e');
    text.append(number.exponent < 0 ? '-' : '+');
    const auto exponent = static_cast<uint64_t>(std::abs(number.exponent));
    // As in C, the exponent has at least two digits: "e+05" or "e-308".
    text.append_digits(exponent, exponent < 100 ? 2 : 3);
    return text;
}

FloatText general_text(double magnitude, size_t precision, bool alternate, bool upper) {
    // As in C, a precision of 0 counts as 1 significant digit.
    const size_t significant = precision == 0 ? 1 : precision;
    const Scientific number =
        to_scientific(magnitude, std::min(significant - 1, kComputedDecimals));
    // Signed types let fixed_decimals go negative instead of wrapping.
    const long long exponent = number.exponent;
    const auto fixed_decimals = static_cast<long long>(significant) - 1 - exponent;
    // C's rule: fixed form when the exponent X satisfies -4 <= X < P, with X taken after rounding.
    // 0.0001 gets 9 decimals and strips to "0.0001"; 123456789 at P = 6 has X = 8, so it prints
    // "1.23457e+08".
    const bool fixed = fixed_decimals >= 0 && exponent >= -4 && magnitude <= kLargestFixed;
    FloatText text = fixed ? fixed_text(magnitude, static_cast<size_t>(fixed_decimals), alternate)
                           : scientific_text(number, significant - 1, alternate, upper);
    if(!alternate) text.strip_trailing_zeros();
    return text;
}

bool is_upper(char conversion) {
    return conversion >= 'A' && conversion <= 'Z';
}

FloatText finite_text(double magnitude, const Directive& directive) {
    // As in C, the default precision is 6.
    const size_t precision =
        directive.precision == kNoPrecision ? 6 : static_cast<size_t>(directive.precision);
    const bool upper = is_upper(directive.conversion);
    switch(directive.conversion) {
    case 'f':
    case 'F':
        // Above 1e9, "%f" falls through to exponent form.
        if(magnitude <= kLargestFixed) return fixed_text(magnitude, precision, directive.alternate);
        [[fallthrough]];
    case 'e':
    case 'E':
        return scientific_text(to_scientific(magnitude, std::min(precision, kComputedDecimals)),
                               precision, directive.alternate, upper);
    default:
        return general_text(magnitude, precision, directive.alternate, upper);
    }
}

double fetch_double(Arguments& arguments, Length length) {
    // A float argument arrives as a double; a long double is read whole and then narrowed to a
    // double.
    if(length == Length::kLongDouble)
        return static_cast<double>(va_arg(arguments.list, long double));
    return va_arg(arguments.list, double);
}

void write_float(Output& output, const Directive& directive, Arguments& arguments) {
    const double value = fetch_double(arguments, directive.length);
    // signbit rather than value < 0, so -0.0 prints "-0.000000" and a NaN with its sign bit set
    // gets "-".
    const string_view sign = sign_prefix(std::signbit(value), directive);
    const bool upper = is_upper(directive.conversion);
    if(std::isnan(value)) {
        // zero_fill is false here, so "%05f" pads NaN and infinity with spaces.
        write_field(output, directive, plain_field(sign, upper ? "NAN" : "nan"), false);
        return;
    }
    if(std::isinf(value)) {
        write_field(output, directive, plain_field(sign, upper ? "INF" : "inf"), false);
        return;
    }
    const FloatText text = finite_text(std::fabs(value), directive);
    // The uncomputed fraction zeros sit between the digits and the exponent tail, and zero padding
    // goes between the sign and the digits.
    write_field(output, directive, {sign, 0, text.head(), text.extra_zeros(), text.tail()}, true);
}

// ---- Driver ------------------------------------------------------------------------------------

void write_conversion(Output& output, const Directive& directive, Arguments& arguments) {
    switch(directive.conversion) {
    case 'd':
    case 'i':
        write_signed(output, directive, arguments);
        return;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'b':
        write_unsigned(output, directive, arguments);
        return;
    case 'c':
        write_character(output, directive, arguments);
        return;
    case 's':
        write_string(output, directive, arguments);
        return;
    case 'p':
        write_pointer(output, directive, arguments);
        return;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        write_float(output, directive, arguments);
        return;
    case 'n':
        // Consumes the pointer so the arguments after it stay in place, then falls through to
        // print "n".
        va_arg(arguments.list, void*);
        break;
    default:
        break;
    }
    // Any other conversion character is printed as itself without consuming an argument; this is
    // how "%%" prints a '%', ignoring any width.
    output.put(directive.conversion);
}

void format_into(Output& output, const char* format, va_list args) {
    Arguments arguments;
    // Works on a copy, so the caller's va_list is left as it was.
    va_copy(arguments.list, args);
    while(*format != '\0') {
        const char* literal_end = format;
        while(*literal_end != '\0' && *literal_end != '%')
            ++literal_end;
        // Each run of literal text up to the next '%' goes out in one put.
        output.put(string_view(format, static_cast<size_t>(literal_end - format)));
        if(*literal_end == '\0') break;
        format = literal_end + 1;
        const Directive directive = parse_directive(format, arguments);
        // A directive cut short by the end of the format prints nothing.
        if(directive.conversion == '\0') break;
        write_conversion(output, directive, arguments);
    }
    va_end(arguments.list);
}

int result_of(const Output& output) {
    const size_t total = output.total();
    return total > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(total);
}

}  // namespace

int print_vformat(PrintWriteCallback write, void* context, const char* format, va_list args) {
    Output output(write, context);
    format_into(output, format, args);
    // Sends whatever is left in the chunk to the callback, or, with a null callback, only counts
    // it.
    output.flush();
    return result_of(output);
}

int print_format(PrintWriteCallback write, void* context, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = print_vformat(write, context, format, args);
    va_end(args);
    return result;
}

// With size 0 the buffer is never written, and only the length is returned.
int print_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    // The last byte is kept for the NUL.
    Output output(buffer, size > 0 ? size - 1 : 0);
    format_into(output, format, args);
    // The NUL goes right after the stored part: size 5 with "hello world" stores "hell" and
    // returns 11.
    if(size > 0) buffer[std::min(output.total(), size - 1)] = '\0';
    return result_of(output);
}

int print_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = print_vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}
