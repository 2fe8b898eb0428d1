#pragma once

// Mutexes with an owner; the recursive type nests.

#include "tovi/core/base.h"
#include "tovi/core/thread.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ToviMutexTypeNormal = 0,
    ToviMutexTypeRecursive = 1,
} ToviMutexType;

typedef struct ToviMutex ToviMutex;

// A type other than the two stops the system. Not from interrupts.
ToviMutex* tovi_mutex_alloc(ToviMutexType type);
void tovi_mutex_free(ToviMutex* mutex);
// ToviStatusErrorISR from interrupts.
ToviStatus tovi_mutex_acquire(ToviMutex* mutex, ToviWait timeout);
// ToviStatusErrorResource when the caller does not hold it; ToviStatusErrorISR
// from interrupts.
ToviStatus tovi_mutex_release(ToviMutex* mutex);
// The holder, or null. Interrupt-safe.
ToviThreadId tovi_mutex_get_owner(ToviMutex* mutex);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace tovi {

// Holds a mutex, waiting without limit, for the object's life; a failure to
// take or give it back stops the system.
class MutexHold {
public:
    explicit MutexHold(ToviMutex* mutex);
    ~MutexHold();
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    ToviMutex* mutex_;
};

}  // namespace tovi
#endif
