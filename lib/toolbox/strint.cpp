/*
 * Parses integers from text with optional sign, base prefix and range check.
 * strint_to_uint64_internal skips leading whitespace, reads one sign, infers the base from a 0x,
 * 0b or 0 prefix, and accumulates digits in a uint64_t against a caller's limit; the 32-bit
 * parsers pass their limits and convert the result.
 */
#include "strint.h"

#include <cstring>

#include "tovi/core/check.h"

namespace {

int digit_value(char c) {
    if(c >= '0' && c <= '9') return c - '0';
    if(c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if(c >= 'a' && c <= 'z') return c - 'a' + 10;
    // 99 is above any allowed base, so the digit loop stops at the first non-digit.
    return 99;
}

StrintParseError strint_to_uint64_internal(const char* str,
                                           char** end,
                                           uint64_t* out,
                                           uint8_t base,
                                           uint64_t positive_limit,
                                           uint64_t negative_limit,
                                           bool* negative) {
    tovi_check(str);
    while(*str && std::strchr(" \t\n\v\f\r", *str))
        str++;
    *negative = false;
    if(*str == '+' || *str == '-') {
        *negative = *str == '-';
        str++;
        if(*str == '+' || *str == '-') return StrintParseSignError;
    }
    // A negative limit of 0 forbids negative numbers, so "-5" is a sign error for
    // strint_to_uint32.
    if(*negative && negative_limit == 0) return StrintParseSignError;

    uint8_t inferred = 10;
    bool lone_zero = false;
    if(str[0] == '0' && (str[1] == 'x' || str[1] == 'X')) {
        inferred = 16;
        str += 2;
    } else if(str[0] == '0' && (str[1] == 'b' || str[1] == 'B')) {
        inferred = 2;
        str += 2;
    } else if(str[0] == '0') {
        inferred = 8;
        str += 1;
        // A lone "0" leaves no digits after the consumed zero, so this flag keeps it from being
        // absent; it parses as 0.
        lone_zero = true;
    }
    if(base == 0) base = inferred;
    tovi_check(base >= 2 && base <= 36);

    uint64_t limit = *negative ? negative_limit : positive_limit;
    uint64_t value = 0;
    bool any = false;
    while(digit_value(*str) < base) {
        value = value * base + static_cast<uint64_t>(digit_value(*str));
        // Checked after every digit: value is at most the limit, below 2^32, before a multiply by
        // at most 36, so the uint64_t cannot wrap.
        if(value > limit) return StrintParseOverflowError;
        any = true;
        str++;
    }
    if(!any && !lone_zero) return StrintParseAbsentError;
    // end and out are written only on success.
    if(end) *end = const_cast<char*>(str);
    if(out) *out = value;
    return StrintParseNoError;
}

}  // namespace

extern "C" {

StrintParseError strint_to_uint32(const char* str, char** end, uint32_t* out, uint8_t base) {
    uint64_t value = 0;
    bool negative = false;
    StrintParseError error =
        strint_to_uint64_internal(str, end, &value, base, UINT32_MAX, 0, &negative);
    if(error == StrintParseNoError && out) *out = static_cast<uint32_t>(value);
    return error;
}

StrintParseError strint_to_int32(const char* str, char** end, int32_t* out, uint8_t base) {
    uint64_t value = 0;
    bool negative = false;
    // The negative limit is one above INT32_MAX so "-2147483648" fits; negating through int64_t
    // keeps it exact.
    StrintParseError error = strint_to_uint64_internal(str, end, &value, base, INT32_MAX,
                                                       uint64_t{INT32_MAX} + 1, &negative);
    if(error == StrintParseNoError && out) {
        *out = negative ? static_cast<int32_t>(-static_cast<int64_t>(value))
                        : static_cast<int32_t>(value);
    }
    return error;
}

}  // extern "C"
