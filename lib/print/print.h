#pragma once

// The firmware's formatter: a compact printf used by the log, ToviString and
// the C library's printf family.
//
// Flags "-", "+", " ", "#", "0"; width and precision, each also as "*";
// length modifiers "h", "hh", "l", "ll", "j", "z", "t"; conversions "d", "i",
// "u", "x", "X", "o", "b" (base 2), "c", "s", "p", "f", "F", "e", "E", "g",
// "G" and "%". Floating point: default precision 6, at most 9 fractional
// digits (more are written as zeros), magnitudes above 1e9 in exponent form,
// "nan" and "inf". There is no "%n".

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Receives formatted output in pieces; `size` is never 0.
typedef void (*PrintWriteCallback)(const char* data, size_t size, void* context);

// Formats into `write`; returns the number of bytes produced.
int print_vformat(PrintWriteCallback write, void* context, const char* format, va_list args);
int print_format(PrintWriteCallback write, void* context, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// snprintf semantics: writes at most `size` bytes including the terminating
// NUL (nothing when `size` is 0) and returns the length the whole text needs.
int print_vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int print_snprintf(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif
