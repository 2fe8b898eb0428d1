#pragma once

// The request/answer pattern of services: the requester puts a message with
// a locked ToviApiLock into the service's queue and waits; the service writes
// the answer through pointers in the message, then unlocks. The answer lives
// in the requester's frame, which stays valid while it waits.

#include "tovi/core/event_flag.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef ToviEventFlag* ToviApiLock;

#define TOVI_API_LOCK_DONE 1U

static inline ToviApiLock tovi_api_lock_alloc_locked(void) {
    return tovi_event_flag_alloc();
}

static inline void tovi_api_lock_unlock(ToviApiLock lock) {
    tovi_event_flag_set(lock, TOVI_API_LOCK_DONE);
}

static inline void tovi_api_lock_wait_unlock(ToviApiLock lock) {
    tovi_event_flag_wait(lock, TOVI_API_LOCK_DONE, ToviFlagWaitAny, ToviWaitForever);
}

static inline void tovi_api_lock_free(ToviApiLock lock) {
    tovi_event_flag_free(lock);
}

static inline void tovi_api_lock_wait_unlock_and_free(ToviApiLock lock) {
    tovi_api_lock_wait_unlock(lock);
    tovi_api_lock_free(lock);
}

#ifdef __cplusplus
}
#endif
