#pragma once

// The firmware heap behind malloc and friends: every block is zero-filled,
// a request of 0 bytes or one that cannot be met stops the system (callers
// never check for null), and no allocation is allowed from interrupts.
// Optional per-thread accounting of the blocks each thread holds.

#include <stdbool.h>
#include <stddef.h>

#include "tovi/core/thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// Entry points of the C library's allocation functions.
void* memmgr_heap_malloc(size_t size);
void* memmgr_heap_calloc(size_t count, size_t size);
// A new block with the old content (at most the old size); size 0 frees and
// returns null.
void* memmgr_heap_realloc(void* pointer, size_t size);
void memmgr_heap_free(void* pointer);
char* memmgr_heap_strdup(const char* text);
char* memmgr_heap_strndup(const char* text, size_t length);

// Largest free block.
size_t memmgr_heap_get_max_free_block(void);
// One line "A <address> S <size>" per free block, on the calling thread's
// standard output.
void memmgr_heap_printf_free_blocks(void);

// Per-thread accounting. Enabling twice, or disabling a thread that is not
// traced, stops the system.
void memmgr_heap_enable_thread_trace(ToviThreadId thread_id);
void memmgr_heap_disable_thread_trace(ToviThreadId thread_id);
// Bytes the thread allocated that are still allocated; (size_t)-1 when the
// thread is not traced.
size_t memmgr_heap_get_thread_memory(ToviThreadId thread_id);

#ifdef __cplusplus
}
#endif
