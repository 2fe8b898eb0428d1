#pragma once

// Heap figures and never-returned memory.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t memmgr_get_free_heap(void);
size_t memmgr_get_total_heap(void);
// The smallest free figure seen since start.
size_t memmgr_get_minimum_free_heap(void);

// Memory that is never returned (service threads, kernel threads): from the
// platform's pool when there is one, else from the heap.
void* memmgr_alloc_from_pool(size_t size);

#ifdef __cplusplus
}
#endif
