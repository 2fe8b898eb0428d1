/*
 * Keeps the firmware heap's books on top of a platform block allocator. Each request is charged
 * its rounded cost against a budget taken from memory region 0, and each block is zero-filled
 * before it is returned. Every entry point takes HeapLock, which suspends the scheduler and, on
 * first use, loads the region's start and size into the shared state. Failures stop the system
 * instead of returning null. A traced thread gets a map from each block it allocated to the size
 * it asked for, and any free removes that block from every such map.
 */
#include "tovi/core/memmgr_heap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "heap_port.h"
#include "kernel_port.h"
#include "tovi/core/check.h"
#include "tovi/core/memmgr.h"
#include "tovi_hal_memory.h"

namespace {

// What a block costs the region: an 8-byte header, rounded up to 8 bytes.
constexpr size_t kBlockHeader = 8;
// Only the top bit of size_t. A request with it set is refused before block_cost could wrap
// around.
constexpr size_t kSizeTopBit = ~(~static_cast<size_t>(0) >> 1);

// Rounds the request plus its header up to a multiple of 8: 13 bytes cost (13 + 8 + 7) & ~7 = 24.
size_t block_cost(size_t size) {
    return (size + kBlockHeader + 7) & ~static_cast<size_t>(7);
}

using BlockSizes = std::unordered_map<const void*, size_t>;

struct HeapState {
    bool ready = false;
    uintptr_t start = 0;
    size_t total = 0;
    size_t free = 0;
    size_t minimum_free = 0;
    std::unordered_map<ToviThreadId, BlockSizes> traces;
};

HeapState& heap() {
    // Never destroyed: threads may free while the process exits.
    static auto* state = new HeapState;
    return *state;
}

// The heap's own lock: the scheduler is suspended while its books change.
class HeapLock {
public:
    HeapLock() {
        port_scheduler_suspend();
        HeapState& state = heap();
        // The first lock taken anywhere fills in the budget, so the heap needs no separate init
        // call.
        if(!state.ready) {
            ToviHalMemoryRegion region = tovi_hal_memory_get_region(0);
            state.start = reinterpret_cast<uintptr_t>(region.start);
            state.total = region.size;
            state.free = region.size;
            state.minimum_free = region.size;
            state.ready = true;
        }
    }
    ~HeapLock() { port_scheduler_resume(); }
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;
};

void check_not_isr() {
    if(port_in_isr()) tovi_crash("memmgt in ISR");
}

}  // namespace

extern "C" {

void* memmgr_heap_malloc(size_t size) {
    check_not_isr();
    if(size == 0) tovi_crash("malloc(0)");
    if(size & kSizeTopBit) tovi_crash("out of memory");

    void* block;
    {
        HeapLock lock;
        HeapState& state = heap();
        size_t cost = block_cost(size);
        if(cost > state.free) tovi_crash("out of memory");
        block = heap_port_block_alloc(size);
        if(!block) tovi_crash("out of memory");
        state.free -= cost;
        state.minimum_free = std::min(state.minimum_free, state.free);
        // Skips the lookup when no thread is traced. Otherwise only the current thread's map
        // records the block, under its requested size rather than its cost.
        if(!state.traces.empty()) {
            auto traced = state.traces.find(port_task_current());
            if(traced != state.traces.end()) traced->second[block] = size;
        }
    }
    // The fill runs after the lock is dropped, so the scheduler is not held off while it runs.
    std::memset(block, 0, size);
    return block;
}

void* memmgr_heap_calloc(size_t count, size_t size) {
    size_t total = 0;
    // A product that wraps stops the system instead of yielding a short block. The zeroing comes
    // from memmgr_heap_malloc.
    if(__builtin_mul_overflow(count, size, &total)) tovi_crash("out of memory");
    return memmgr_heap_malloc(total);
}

void memmgr_heap_free(void* pointer) {
    if(!pointer) return;
    check_not_isr();
    HeapLock lock;
    size_t size = 0;
    // The size comes from the platform, so the credit is block_cost of the same size that malloc
    // charged. An unknown pointer stops the system.
    if(!heap_port_block_size(pointer, &size)) tovi_crash("FreeRTOS Assert");
    HeapState& state = heap();
    state.free += block_cost(size);
    for(auto& [thread, blocks] : state.traces)
        blocks.erase(pointer);
    std::memset(pointer, 0, size);
    heap_port_block_free(pointer);
}

void* memmgr_heap_realloc(void* pointer, size_t size) {
    if(size == 0) {
        memmgr_heap_free(pointer);
        return nullptr;
    }
    // The new block is taken before the old one is read. Growing 16 to 40 bytes copies 16 and
    // leaves the rest zero; shrinking copies only the new size.
    void* block = memmgr_heap_malloc(size);
    if(pointer) {
        size_t old_size = 0;
        {
            HeapLock lock;
            if(!heap_port_block_size(pointer, &old_size)) tovi_crash("FreeRTOS Assert");
        }
        std::memcpy(block, pointer, std::min(old_size, size));
        memmgr_heap_free(pointer);
    }
    return block;
}

char* memmgr_heap_strdup(const char* text) {
    size_t length = strlen(text);
    // The terminator is not copied, because the block's last byte is already zero from the heap's
    // fill.
    auto* copy = static_cast<char*>(memmgr_heap_malloc(length + 1));
    std::memcpy(copy, text, length);
    return copy;
}

char* memmgr_heap_strndup(const char* text, size_t length) {
    // Stops at the first NUL or at length, whichever comes first. The zero fill supplies the
    // terminator.
    length = strnlen(text, length);
    auto* copy = static_cast<char*>(memmgr_heap_malloc(length + 1));
    std::memcpy(copy, text, length);
    return copy;
}

size_t memmgr_get_free_heap(void) {
    HeapLock lock;
    return heap().free;
}

size_t memmgr_get_total_heap(void) {
    HeapLock lock;
    return heap().total;
}

size_t memmgr_get_minimum_free_heap(void) {
    HeapLock lock;
    return heap().minimum_free;
}

size_t memmgr_heap_get_max_free_block(void) {
    // The platform's blocks come from one budget without fragmentation of
    // its own, so the free space is one block.
    return memmgr_get_free_heap();
}

void memmgr_heap_printf_free_blocks(void) {
    uintptr_t address;
    size_t free;
    {
        HeapLock lock;
        HeapState& state = heap();
        // Reports the free space as one block placed right after the used bytes, at start + (total
        // - free).
        address = state.start + (state.total - state.free);
        free = state.free;
    }
    printf("A %p S %lu\r\n", reinterpret_cast<void*>(address), static_cast<unsigned long>(free));
}

void* memmgr_alloc_from_pool(size_t size) {
    void* memory = tovi_hal_memory_alloc(size);
    return memory ? memory : memmgr_heap_malloc(size);
}

void memmgr_heap_enable_thread_trace(ToviThreadId thread_id) {
    HeapLock lock;
    auto [entry, added] = heap().traces.try_emplace(thread_id);
    // A fresh map starts empty, so blocks allocated before enabling are never counted for the
    // thread.
    tovi_check(added);
}

void memmgr_heap_disable_thread_trace(ToviThreadId thread_id) {
    HeapLock lock;
    tovi_check(heap().traces.erase(thread_id) == 1);
}

size_t memmgr_heap_get_thread_memory(ToviThreadId thread_id) {
    HeapLock lock;
    HeapState& state = heap();
    auto traced = state.traces.find(thread_id);
    // The sum uses requested sizes, not block costs: blocks of 13 and 3 bytes give 16.
    if(traced == state.traces.end()) return static_cast<size_t>(-1);
    size_t total = 0;
    for(const auto& [block, size] : traced->second)
        total += size;
    return total;
}

}  // extern "C"
