/*
 * Maps the library's memory, string, formatting, logging, clock and lock calls onto the C standard
 * library and the shared state in lv::g(). The log, tick and delay functions go through callbacks
 * stored there, and every lock call acts on the one mutex that lv_init sets up.
 */
#include "lv_misc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lv_internal.h"

// A request for zero bytes is raised to one, so a successful call never returns the null pointer
// that a zero-size malloc may give.
void* lv_malloc(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}

void* lv_malloc_zeroed(size_t size) {
    return std::calloc(1, size == 0 ? 1 : size);
}

// A zero new size is also raised to one, so the block is shrunk and kept rather than freed as
// realloc(p, 0) may do.
void* lv_realloc(void* data, size_t new_size) {
    return std::realloc(data, new_size == 0 ? 1 : new_size);
}

void lv_free(void* data) {
    std::free(data);
}

char* lv_strdup(const char* src) {
    if(src == nullptr) return nullptr;
    size_t len = std::strlen(src) + 1;
    auto* copy = static_cast<char*>(lv_malloc(len));
    std::memcpy(copy, src, len);
    return copy;
}

void lv_memcpy(void* dst, const void* src, size_t len) {
    std::memcpy(dst, src, len);
}

void lv_memset(void* dst, uint8_t v, size_t len) {
    std::memset(dst, v, len);
}

void lv_memzero(void* dst, size_t len) {
    std::memset(dst, 0, len);
}

size_t lv_strlen(const char* str) {
    return std::strlen(str);
}

int lv_snprintf(char* buffer, size_t count, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, count, format, args);
    va_end(args);
    return n;
}

int lv_vsnprintf(char* buffer, size_t count, const char* format, va_list va) {
    return std::vsnprintf(buffer, count, format, va);
}

void lv_log_register_print_cb(lv_log_print_g_cb_t print_cb) {
    lv::g().log_cb = print_cb;
}

void lv_log_add(
    lv_log_level_t level, const char* file, int line, const char* func, const char* format, ...) {
    (void)file;
    (void)line;
    lv_log_print_g_cb_t cb = lv::g().log_cb;
    // Without a registered callback nothing is formatted. Levels from NONE up are dropped, and the
    // level indexes kNames directly.
    if(cb == nullptr || level >= LV_LOG_LEVEL_NONE) return;
    static const char* const kNames[] = {"Trace", "Info", "Warn", "Error", "User"};
    char message[192];
    va_list args;
    va_start(args, format);
    // A message longer than 191 characters is cut short, and the whole line is cut at 255.
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    char text[256];
    std::snprintf(text, sizeof(text), "[%s] %s: %s\n", kNames[level], func, message);
    cb(level, text);
}

void lv_tick_set_cb(lv_tick_get_cb_t cb) {
    lv::g().tick_cb = cb;
}

void lv_delay_set_cb(lv_delay_cb_t cb) {
    lv::g().delay_cb = cb;
}

void lv_tick_inc(uint32_t tick_period) {
    lv::g().sys_time += tick_period;
}

uint32_t lv_tick_get(void) {
    auto& g = lv::g();
    return g.tick_cb ? g.tick_cb() : g.sys_time;
}

uint32_t lv_tick_elaps(uint32_t prev_tick) {
    // Unsigned subtraction wraps, so the elapsed time stays right across the counter's overflow: a
    // previous tick of 0xFFFFFFF0 and a current tick of 0x10 give 0x20 (32 ms).
    return lv_tick_get() - prev_tick;
}

uint32_t lv_tick_diff(uint32_t tick, uint32_t prev_tick) {
    return tick - prev_tick;
}

void lv_delay_ms(uint32_t ms) {
    if(lv::g().delay_cb) lv::g().delay_cb(ms);
}

bool lv_is_initialized(void) {
    return lv::g().initialized;
}

void lv_lock(void) {
    lv_mutex_lock(&lv::g().lock);
}

lv_result_t lv_lock_isr(void) {
    return lv_mutex_lock_isr(&lv::g().lock);
}

lv_result_t lv_lock_timeout(uint32_t timeout_ms) {
    return lv_mutex_lock_timeout(&lv::g().lock, timeout_ms);
}

void lv_unlock(void) {
    lv_mutex_unlock(&lv::g().lock);
}
