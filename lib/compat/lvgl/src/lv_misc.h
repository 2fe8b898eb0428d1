#pragma once

// Memory, log, clock, global lock and start-up.

#include <stdarg.h>

#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Memory: the C library's allocator (on the device, the firmware's heap).
void* lv_malloc(size_t size);
void* lv_malloc_zeroed(size_t size);
void* lv_realloc(void* data, size_t new_size);
void lv_free(void* data);
char* lv_strdup(const char* src);
void lv_memcpy(void* dst, const void* src, size_t len);
void lv_memset(void* dst, uint8_t v, size_t len);
void lv_memzero(void* dst, size_t len);
size_t lv_strlen(const char* str);
int lv_snprintf(char* buffer, size_t count, const char* format, ...);
int lv_vsnprintf(char* buffer, size_t count, const char* format, va_list va);

// Log
typedef int8_t lv_log_level_t;
#define LV_LOG_LEVEL_TRACE 0
#define LV_LOG_LEVEL_INFO 1
#define LV_LOG_LEVEL_WARN 2
#define LV_LOG_LEVEL_ERROR 3
#define LV_LOG_LEVEL_USER 4
#define LV_LOG_LEVEL_NONE 5

typedef void (*lv_log_print_g_cb_t)(lv_log_level_t level, const char* buf);
// The callback gets whole lines ending in "\n".
void lv_log_register_print_cb(lv_log_print_g_cb_t print_cb);
void lv_log_add(
    lv_log_level_t level, const char* file, int line, const char* func, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
#define LV_LOG_TRACE(...) lv_log_add(LV_LOG_LEVEL_TRACE, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define LV_LOG_INFO(...) lv_log_add(LV_LOG_LEVEL_INFO, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define LV_LOG_WARN(...) lv_log_add(LV_LOG_LEVEL_WARN, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define LV_LOG_ERROR(...) lv_log_add(LV_LOG_LEVEL_ERROR, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define LV_LOG_USER(...) lv_log_add(LV_LOG_LEVEL_USER, __FILE__, __LINE__, __func__, __VA_ARGS__)

// Clock: milliseconds from the callback set, else from lv_tick_inc.
typedef uint32_t (*lv_tick_get_cb_t)(void);
typedef void (*lv_delay_cb_t)(uint32_t ms);
void lv_tick_set_cb(lv_tick_get_cb_t cb);
void lv_delay_set_cb(lv_delay_cb_t cb);
void lv_tick_inc(uint32_t tick_period);
uint32_t lv_tick_get(void);
uint32_t lv_tick_elaps(uint32_t prev_tick);
uint32_t lv_tick_diff(uint32_t tick, uint32_t prev_tick);
void lv_delay_ms(uint32_t ms);

// Start-up. lv_init needs the operating-system functions of lv_os.h.
void lv_init(void);
void lv_deinit(void);
bool lv_is_initialized(void);

// The global lock, held by lv_timer_handler; every other thread that touches
// objects takes it. Not recursive.
void lv_lock(void);
lv_result_t lv_lock_isr(void);
// Not in LVGL: for a thread that would rather skip its work than wait for
// a thread that may be waiting for it. LV_RESULT_INVALID when the lock was
// not had within `timeout_ms`.
lv_result_t lv_lock_timeout(uint32_t timeout_ms);
void lv_unlock(void);

#ifdef __cplusplus
}
#endif
