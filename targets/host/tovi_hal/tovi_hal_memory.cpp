#include "tovi_hal_memory.h"

#include "tovi/core/check.h"

namespace {

// The processor's heap region size; the host heap keeps to the same budget.
constexpr size_t kHeapRegionSize = 0x2577A8;

}  // namespace

extern "C" {

void* tovi_hal_memory_alloc(size_t size) {
    (void)size;
    return nullptr;
}

size_t tovi_hal_memory_get_free(void) {
    return 0;
}

size_t tovi_hal_memory_max_pool_block(void) {
    return 0;
}

ToviHalMemoryRegion tovi_hal_memory_get_region(size_t index) {
    tovi_check(index == 0);
    // The host heap is the host allocator: the region gives only its size.
    return ToviHalMemoryRegion{nullptr, kHeapRegionSize};
}

ToviHalMemoryHeapTrackMode tovi_hal_memory_get_heap_track_mode(void) {
    return ToviHalMemoryHeapTrackModeNone;
}

}  // extern "C"
