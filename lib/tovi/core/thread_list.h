#pragma once

// The task monitor's view of every kernel task, refreshed by sampling.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tovi/core/thread.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOVI_THREAD_LIST_TEXT_MAX 32U

typedef struct {
    ToviThreadId thread;
    char app_id[TOVI_THREAD_LIST_TEXT_MAX];
    char name[TOVI_THREAD_LIST_TEXT_MAX];
    uint8_t priority;         // current priority
    uintptr_t stack_address;  // lowest stack address
    size_t heap;              // bytes held; 0 when not traced
    size_t stack_size;
    size_t stack_min_free;  // bytes never used
    const char* state;      // "Running", "Ready", "Blocked", "Suspended", "Deleted", "Invalid"
    float cpu;              // percent of the last interval
    uint64_t counter_previous;
    uint64_t counter_current;
    uint32_t tick;  // tick of the latest sample that saw the task
} ToviThreadListItem;

typedef struct ToviThreadList ToviThreadList;

ToviThreadList* tovi_thread_list_alloc(void);
void tovi_thread_list_free(ToviThreadList* list);
size_t tovi_thread_list_size(const ToviThreadList* list);
// `index` must be below the size.
ToviThreadListItem* tovi_thread_list_get_at(ToviThreadList* list, size_t index);
// Fraction (not percent) of the last interval spent in interrupts.
float tovi_thread_list_get_isr_time(const ToviThreadList* list);

// Takes a new sample: items of new tasks are appended, items of tasks that
// are gone are removed. Not from interrupts. False only when the sample
// could not be taken.
bool tovi_thread_enumerate(ToviThreadList* list);

#ifdef __cplusplus
}
#endif
