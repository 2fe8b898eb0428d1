#pragma once

// The blocks under the firmware heap. The heap module of the core keeps the
// rules (zero-fill, stop on exhaustion, counters, per-thread accounting);
// the platform only hands out and takes back blocks. Called with the
// scheduler suspended.

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// A block of at least `size` bytes, or null when the platform has no room.
void* heap_port_block_alloc(size_t size);
void heap_port_block_free(void* block);
// The requested size of a block of this heap; false when `pointer` is not
// the start of one.
bool heap_port_block_size(const void* pointer, size_t* size);

#ifdef __cplusplus
}
#endif
