#pragma once

// The operating-system layer: the integrator implements these functions (on
// the device, over the firmware's threads, mutexes and thread flags). Each
// handle is an opaque pointer that the implementation owns.

#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    void* handle;
} lv_thread_t;

typedef struct {
    void* handle;
} lv_mutex_t;

// A signal that is not lost when it comes before the wait.
typedef struct {
    void* handle;
} lv_thread_sync_t;

typedef enum {
    LV_THREAD_PRIO_LOWEST,
    LV_THREAD_PRIO_LOW,
    LV_THREAD_PRIO_MID,
    LV_THREAD_PRIO_HIGH,
    LV_THREAD_PRIO_HIGHEST,
} lv_thread_prio_t;

lv_result_t lv_thread_init(lv_thread_t* thread,
                           lv_thread_prio_t prio,
                           void (*callback)(void*),
                           size_t stack_size,
                           void* user_data);
lv_result_t lv_thread_delete(lv_thread_t* thread);
lv_result_t lv_mutex_init(lv_mutex_t* mutex);
lv_result_t lv_mutex_lock(lv_mutex_t* mutex);
lv_result_t lv_mutex_lock_isr(lv_mutex_t* mutex);
// Not in LVGL: LV_RESULT_INVALID when the mutex was not had within
// `timeout_ms`.
lv_result_t lv_mutex_lock_timeout(lv_mutex_t* mutex, uint32_t timeout_ms);
lv_result_t lv_mutex_unlock(lv_mutex_t* mutex);
lv_result_t lv_mutex_delete(lv_mutex_t* mutex);
lv_result_t lv_thread_sync_init(lv_thread_sync_t* sync);
lv_result_t lv_thread_sync_wait(lv_thread_sync_t* sync);
lv_result_t lv_thread_sync_signal(lv_thread_sync_t* sync);
lv_result_t lv_thread_sync_delete(lv_thread_sync_t* sync);

#ifdef __cplusplus
}
#endif
