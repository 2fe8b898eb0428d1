#pragma once

// Memory regions of the platform: the heap region, the optional pool of
// never-returned memory, and the heap accounting mode.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    void* start;
    size_t size;
} ToviHalMemoryRegion;

typedef enum {
    ToviHalMemoryHeapTrackModeNone = 0,
    ToviHalMemoryHeapTrackModeMain = 1,
    ToviHalMemoryHeapTrackModeTree = 2,
    ToviHalMemoryHeapTrackModeAll = 3,
} ToviHalMemoryHeapTrackMode;

// Memory from the pool, never returned; null when there is no pool.
void* tovi_hal_memory_alloc(size_t size);
size_t tovi_hal_memory_get_free(void);
size_t tovi_hal_memory_max_pool_block(void);
// The heap region; only index 0 exists, any other stops the system.
ToviHalMemoryRegion tovi_hal_memory_get_region(size_t index);
ToviHalMemoryHeapTrackMode tovi_hal_memory_get_heap_track_mode(void);

#ifdef __cplusplus
}
#endif
