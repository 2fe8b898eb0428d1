/*
 * Routes log output to registered handlers under one global recursive mutex; tovi_log_init must
 * run first, since output checks that the mutex exists. Formatted lines are filtered by level,
 * built in one string with a timestamped, coloured header, and written as header, message and CRLF
 * while the mutex is held; each write reaches every handler in list order. From interrupts or with
 * interrupts masked, raw writes go out only when no thread holds the mutex, and formatted lines
 * are dropped when the caller may not wait and the mutex is not free at once.
 */
#include "tovi/core/log.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "kernel_port.h"
#include "log_i.h"
#include "print/print.h"
#include "tovi/core/check.h"
#include "tovi/core/kernel.h"
#include "tovi/core/string.h"

// Used in both directions by the string conversions below; the first entry matching a level or a
// name wins.
extern "C" const ToviLogLevelDescription TOVI_LOG_LEVEL_DESCRIPTIONS[7] = {
    {"default", ToviLogLevelDefault}, {"none", ToviLogLevelNone}, {"error", ToviLogLevelError},
    {"warn", ToviLogLevelWarn},       {"info", ToviLogLevelInfo}, {"debug", ToviLogLevelDebug},
    {"trace", ToviLogLevelTrace},
};

namespace {

struct HandlerNode {
    ToviLogHandler handler;
    HandlerNode* next;
};

struct LogState {
    std::atomic<uint8_t> level{ToviLogLevelInfo};
    PortMutex* mutex = nullptr;  // recursive: a line holds it around its raw writes
    std::atomic<HandlerNode*> handlers{nullptr};
};

LogState g_log;

struct LevelDecoration {
    const char* letter;
    const char* colour;
};

LevelDecoration decoration(ToviLogLevel level) {
    switch(level) {
    case ToviLogLevelError:
        return {"E", "\x1b[0;31m"};
    case ToviLogLevelWarn:
        return {"W", "\x1b[0;33m"};
    case ToviLogLevelInfo:
        return {"I", "\x1b[0;32m"};
    case ToviLogLevelDebug:
        return {"D", "\x1b[0;34m"};
    case ToviLogLevelTrace:
        return {"T", "\x1b[0;35m"};
    default:
        // Default and None get a blank letter and the reset colour.
        return {" ", "\x1b[0m"};
    }
}

bool handler_equal(const ToviLogHandler& a, const ToviLogHandler& b) {
    return a.callback == b.callback && a.context == b.context;
}

void call_handlers(const uint8_t* data, size_t size) {
    // Walks the list without locking; tovi_log_crash_tx calls this directly, with no lock taken.
    for(HandlerNode* node = g_log.handlers; node; node = node->next) {
        node->handler.callback(data, size, node->handler.context);
    }
}

void lock() {
    tovi_check(port_mutex_take(g_log.mutex, PORT_WAIT_FOREVER));
}

void unlock() {
    tovi_check(port_mutex_give(g_log.mutex));
}

}  // namespace

void tovi_log_crash_tx(const uint8_t* data, size_t size) {
    call_handlers(data, size);
}

extern "C" {

void tovi_log_init(void) {
    tovi_check(!g_log.mutex);
    g_log.level = ToviLogLevelInfo;
    g_log.mutex = port_mutex_create(true);
    g_log.handlers = nullptr;
}

bool tovi_log_add_handler(ToviLogHandler handler) {
    tovi_check(handler.callback);
    lock();
    bool present = false;
    for(HandlerNode* node = g_log.handlers; node; node = node->next) {
        // Handlers are equal only when both callback and context match, so one callback may be
        // added with different contexts; a duplicate adds nothing and returns false.
        present = present || handler_equal(node->handler, handler);
    }
    if(!present) {
        auto* node = static_cast<HandlerNode*>(malloc(sizeof(HandlerNode)));
        node->handler = handler;
        // New handlers go to the front, so the most recently added one is called first.
        node->next = g_log.handlers;
        g_log.handlers = node;
    }
    unlock();
    return !present;
}

bool tovi_log_remove_handler(ToviLogHandler handler) {
    lock();
    bool removed = false;
    HandlerNode* previous = nullptr;
    HandlerNode* node = g_log.handlers;
    while(node) {
        HandlerNode* next = node->next;
        // Every matching node is removed, not only the first; previous stays where it is when a
        // node is removed.
        if(handler_equal(node->handler, handler)) {
            if(previous) {
                previous->next = next;
            } else {
                g_log.handlers = next;
            }
            free(node);
            removed = true;
        } else {
            previous = node;
        }
        node = next;
    }
    unlock();
    return removed;
}

void tovi_log_tx(const uint8_t* data, size_t size) {
    tovi_check(g_log.mutex);
    if(tovi_kernel_is_irq_or_masked()) {
        // An interrupt cannot wait for the thread that holds the log.
        if(port_mutex_get_owner(g_log.mutex) == nullptr) call_handlers(data, size);
        return;
    }
    lock();
    call_handlers(data, size);
    unlock();
}

void tovi_log_puts(const char* text) {
    tovi_check(text);
    tovi_log_tx(reinterpret_cast<const uint8_t*>(text), strlen(text));
}

void tovi_log_putu32(uint32_t value) {
    // Ten digits for 4294967295, plus the terminator.
    char text[11];
    int length = print_snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(value));
    tovi_log_tx(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(length));
}

void tovi_log_puthex32(uint32_t value) {
    // Eight hex digits, plus the terminator.
    char text[9];
    int length = print_snprintf(text, sizeof(text), "%lx", static_cast<unsigned long>(value));
    tovi_log_tx(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(length));
}

void tovi_log_print_vformat(ToviLogLevel level, const char* tag, const char* format, va_list args) {
    if(static_cast<uint8_t>(level) > g_log.level) return;
    tovi_check(g_log.mutex);

    bool may_wait = tovi_kernel_is_running() && !tovi_kernel_is_irq_or_masked();
    // When waiting is not allowed, a mutex held elsewhere drops the whole line.
    if(!port_mutex_take(g_log.mutex, may_wait ? PORT_WAIT_FOREVER : 0)) return;

    // Header and message in the line's one string, written as two pieces:
    // the header is as long as the tag makes it, never cut.
    LevelDecoration deco = decoration(level);
    ToviString* line = tovi_string_alloc_printf("%lu %s[%s][%s] \x1b[0m",
                                                static_cast<unsigned long>(tovi_get_tick()),
                                                deco.colour, deco.letter, tag ? tag : "");
    size_t header_length = tovi_string_size(line);
    tovi_string_cat_vprintf(line, format, args);
    const auto* text = reinterpret_cast<const uint8_t*>(tovi_string_get_cstr(line));
    // tovi_log_tx takes the mutex again for each piece, which works because it is recursive;
    // holding it across all three writes keeps lines from different threads from interleaving.
    tovi_log_tx(text, header_length);
    tovi_log_tx(text + header_length, tovi_string_size(line) - header_length);
    tovi_string_free(line);

    tovi_log_tx(reinterpret_cast<const uint8_t*>("\r\n"), 2);
    unlock();
}

void tovi_log_print_format(ToviLogLevel level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    tovi_log_print_vformat(level, tag, format, args);
    va_end(args);
}

void tovi_log_set_level(ToviLogLevel level) {
    tovi_check(static_cast<uint32_t>(level) <= ToviLogLevelTrace);
    // Default is stored as Info, so the stored level is never Default.
    g_log.level = level == ToviLogLevelDefault ? ToviLogLevelInfo : level;
}

ToviLogLevel tovi_log_get_level(void) {
    return static_cast<ToviLogLevel>(g_log.level.load());
}

bool tovi_log_level_to_string(ToviLogLevel level, const char** str) {
    for(const auto& description : TOVI_LOG_LEVEL_DESCRIPTIONS) {
        if(description.level == level) {
            *str = description.str;
            return true;
        }
    }
    return false;
}

bool tovi_log_level_from_string(const char* str, ToviLogLevel* level) {
    for(const auto& description : TOVI_LOG_LEVEL_DESCRIPTIONS) {
        // str must not be null, and the match is case-sensitive.
        if(strcmp(description.str, str) == 0) {
            *level = description.level;
            return true;
        }
    }
    return false;
}

}  // extern "C"
