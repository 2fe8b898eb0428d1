#pragma once

// Whole numbers from text with explicit errors. Base 0 infers the base from
// the prefix: "0x" 16, "0b" 2, "0" 8, else 10; the prefix is skipped with
// any base.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    StrintParseNoError = 0,
    StrintParseSignError = 1,
    StrintParseAbsentError = 2,
    StrintParseOverflowError = 3,
} StrintParseError;

// `end` (may be null) points after the last digit on success.
StrintParseError strint_to_uint32(const char* str, char** end, uint32_t* out, uint8_t base);
StrintParseError strint_to_int32(const char* str, char** end, int32_t* out, uint8_t base);

#ifdef __cplusplus
}
#endif
