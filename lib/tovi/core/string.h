#pragma once

// ToviString: an owned, growable, NUL-terminated byte string, the one text
// type passed between modules. Texts of up to 7 bytes live inside the object
// and never touch the heap. Sizes and positions are in bytes; only
// tovi_string_utf8_length interprets UTF-8. A null string stops the system.

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ToviString ToviString;

// Returned by searches that find nothing.
#define TOVI_STRING_NOT_FOUND ((size_t)-1)

// Creation and destruction.
ToviString* tovi_string_alloc(void);
ToviString* tovi_string_alloc_set(const ToviString* source);
ToviString* tovi_string_alloc_set_str(const char* text);
ToviString* tovi_string_alloc_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
ToviString* tovi_string_alloc_vprintf(const char* format, va_list args);
void tovi_string_free(ToviString* string);
// `target` takes over the content of `source`; `source` is freed.
void tovi_string_move(ToviString* target, ToviString* source);

// Content.
void tovi_string_reset(ToviString* string);
void tovi_string_reserve(ToviString* string, size_t size);
void tovi_string_set(ToviString* string, const ToviString* source);
void tovi_string_set_str(ToviString* string, const char* text);
// Copies `length` bytes of `source` from `offset` (clamped to its end).
void tovi_string_set_n(ToviString* string, const ToviString* source, size_t offset, size_t length);
// Replace the content with formatted text; return the new length.
int tovi_string_printf(ToviString* string, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int tovi_string_vprintf(ToviString* string, const char* format, va_list args);
void tovi_string_cat(ToviString* string, const ToviString* other);
void tovi_string_cat_str(ToviString* string, const char* text);
// Append formatted text; return the new length.
int tovi_string_cat_printf(ToviString* string, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int tovi_string_cat_vprintf(ToviString* string, const char* format, va_list args);
void tovi_string_push_back(ToviString* string, char byte);

// Access. The text stays valid until the next change of the string.
const char* tovi_string_get_cstr(const ToviString* string);
size_t tovi_string_size(const ToviString* string);
bool tovi_string_empty(const ToviString* string);
// `index` must be below the size.
char tovi_string_get_char(const ToviString* string, size_t index);
// Number of code points; TOVI_STRING_NOT_FOUND for an invalid sequence.
size_t tovi_string_utf8_length(const ToviString* string);
uint32_t tovi_string_hash(const ToviString* string);

// Comparison, byte-wise.
int tovi_string_cmp(const ToviString* string, const ToviString* other);
int tovi_string_cmp_str(const ToviString* string, const char* text);
bool tovi_string_equal(const ToviString* string, const ToviString* other);
bool tovi_string_equal_str(const ToviString* string, const char* text);
bool tovi_string_start_with(const ToviString* string, const ToviString* prefix);
bool tovi_string_start_with_str(const ToviString* string, const char* prefix);
bool tovi_string_end_with_str(const ToviString* string, const char* suffix);

// Search: the first occurrence at or after `start` (last occurrence for rchar).
size_t tovi_string_search_str(const ToviString* string, const char* needle, size_t start);
size_t tovi_string_search_char(const ToviString* string, char byte, size_t start);
size_t tovi_string_search_rchar(const ToviString* string, char byte, size_t start);

// Editing.
void tovi_string_replace_at(ToviString* string, size_t position, size_t length, const char* text);
// Replaces the first occurrence at or after `start`; returns its position.
size_t tovi_string_replace_str(ToviString* string,
                               const char* needle,
                               const char* replacement,
                               size_t start);
// Keep the first `index` bytes.
void tovi_string_left(ToviString* string, size_t index);
// Drop the first `index` bytes.
void tovi_string_right(ToviString* string, size_t index);
void tovi_string_mid(ToviString* string, size_t index, size_t size);
// Remove every leading and trailing byte that occurs in `chars`.
void tovi_string_trim(ToviString* string, const char* chars);

#ifdef __cplusplus
}
#endif
