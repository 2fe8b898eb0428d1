#pragma once

// The log: one line format for the whole firmware, written to every
// registered output (the log serial port and any added handler).

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviLogLevelDefault = 0,
    ToviLogLevelNone = 1,
    ToviLogLevelError = 2,
    ToviLogLevelWarn = 3,
    ToviLogLevelInfo = 4,
    ToviLogLevelDebug = 5,
    ToviLogLevelTrace = 6,
} ToviLogLevel;

typedef struct {
    const char* str;
    ToviLogLevel level;
} ToviLogLevelDescription;

// Level names: "default", "none", "error", "warn", "info", "debug", "trace".
extern const ToviLogLevelDescription TOVI_LOG_LEVEL_DESCRIPTIONS[7];

typedef void (*ToviLogHandlerCallback)(const uint8_t* data, size_t size, void* context);

// Two handlers are equal when callback and context are.
typedef struct {
    ToviLogHandlerCallback callback;
    void* context;
} ToviLogHandler;

// Level Info, no handlers. Once, at core start-up.
void tovi_log_init(void);

// Newest first: output reaches the handlers in reverse order of adding.
// False when an equal handler is already there. A handler needs a callback.
bool tovi_log_add_handler(ToviLogHandler handler);
// Removes every equal handler; false when there was none.
bool tovi_log_remove_handler(ToviLogHandler handler);

// Raw bytes to every handler. From interrupts or with interrupts masked the
// bytes are dropped while a thread holds the log.
void tovi_log_tx(const uint8_t* data, size_t size);
void tovi_log_puts(const char* text);
// Unsigned decimal; lower-case hexadecimal without prefix or leading zeros.
void tovi_log_putu32(uint32_t value);
void tovi_log_puthex32(uint32_t value);

// One line: "<tick> <colour>[<letter>][<tag>] <reset><message>\r\n".
// Lines above the threshold produce nothing.
void tovi_log_print_format(ToviLogLevel level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void tovi_log_print_vformat(ToviLogLevel level, const char* tag, const char* format, va_list args);

// 0 to 6; Default stores Info.
void tovi_log_set_level(ToviLogLevel level);
ToviLogLevel tovi_log_get_level(void);

// Exact, case-sensitive look-ups in TOVI_LOG_LEVEL_DESCRIPTIONS.
bool tovi_log_level_to_string(ToviLogLevel level, const char** str);
bool tovi_log_level_from_string(const char* str, ToviLogLevel* level);

#define TOVI_LOG_E(tag, format, ...) \
    tovi_log_print_format(ToviLogLevelError, tag, format, ##__VA_ARGS__)
#define TOVI_LOG_W(tag, format, ...) \
    tovi_log_print_format(ToviLogLevelWarn, tag, format, ##__VA_ARGS__)
#define TOVI_LOG_I(tag, format, ...) \
    tovi_log_print_format(ToviLogLevelInfo, tag, format, ##__VA_ARGS__)
#define TOVI_LOG_D(tag, format, ...) \
    tovi_log_print_format(ToviLogLevelDebug, tag, format, ##__VA_ARGS__)
#define TOVI_LOG_T(tag, format, ...) \
    tovi_log_print_format(ToviLogLevelTrace, tag, format, ##__VA_ARGS__)

#ifdef __cplusplus
}
#endif
