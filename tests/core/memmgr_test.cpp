/*
 * Exercises the firmware heap through the standard allocation calls and the memmgr accounting
 * queries. Most tests read the free heap before and after an operation and compare the difference
 * with a block's cost, which is its requested size plus a header, rounded up to 8. Work that must
 * happen on another thread runs in a thread that is allocated, started, joined and freed, in that
 * order. Results come back through static variables because the thread lambdas capture nothing.
 * The death test checks that misuse and exhaustion end the process with a specific log line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_kernel.h"
#include "test_runtime.h"
#include "tovi/core/memmgr.h"
#include "tovi/core/memmgr_heap.h"
#include "tovi/core/thread.h"

namespace {

// Keeps the compiler from pairing up and dropping a malloc and its free.
void* escape(void* pointer) {
    // The empty asm takes the pointer as an input and clobbers memory, so the value looks used and
    // the compiler must keep the allocation.
    asm volatile("" : : "g"(pointer) : "memory");
    return pointer;
}

// Returns false at the first non-zero byte; a size of 0 returns true.
bool all_zero(const void* memory, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(memory);
    for(size_t i = 0; i < size; i++) {
        if(bytes[i]) return false;
    }
    return true;
}

}  // namespace

TEST(Heap, BlockCostsItsSizePlusHeaderRoundedTo8) {
    struct Case {
        size_t size;
        size_t cost;
    };
    // The table fits an 8-byte header: 1 + 8 = 9 rounds up to 16, 9 + 8 = 17 rounds up to 24, 100
    // + 8 = 108 rounds up to 112, and 4096 + 8 = 4104 is already a multiple of 8.
    for(Case c : {Case{1, 16}, Case{8, 16}, Case{9, 24}, Case{100, 112}, Case{4096, 4104}}) {
        size_t before = memmgr_get_free_heap();
        void* block = escape(malloc(c.size));
        EXPECT_EQ(before - memmgr_get_free_heap(), c.cost) << c.size;
        free(block);
        // Freeing must give back exactly the cost, so the free heap returns to its earlier level.
        EXPECT_EQ(memmgr_get_free_heap(), before) << c.size;
    }
    // Unlike the free count, the total is checked against one fixed figure after the allocations
    // above.
    EXPECT_EQ(memmgr_get_total_heap(), 2455464u);
}

TEST(Heap, BlocksAreZeroFilledEveryTime) {
    for(int round = 0; round < 3; round++) {
        auto* block = static_cast<uint8_t*>(malloc(256));
        EXPECT_TRUE(all_zero(block, 256));
        // A same-size malloc in the next round can get this block back, so a pattern left here
        // would show if zero-filling were skipped.
        memset(block, 0x5A, 256);
        free(block);
    }
    // 16 elements of 4 bytes give the 64 bytes checked below.
    auto* array = static_cast<uint32_t*>(calloc(16, sizeof(uint32_t)));
    EXPECT_TRUE(all_zero(array, 64));
    free(array);
}

TEST(Heap, ReallocMovesTheContentAndSizeZeroFrees) {
    auto* text = static_cast<char*>(malloc(6));
    memcpy(text, "hello", 6);
    text = static_cast<char*>(realloc(text, 64));
    EXPECT_STREQ(text, "hello");
    // Growing from 6 to 64 bytes copies the 6 bytes, NUL included, and the other 58 bytes read as
    // zero.
    EXPECT_TRUE(all_zero(text + 6, 58));
    // Shrinking keeps the first 3 bytes, which are compared without a terminator.
    text = static_cast<char*>(realloc(text, 3));
    EXPECT_EQ(std::string(text, 3), "hel");
    size_t before = memmgr_get_free_heap();
    // A new size of 0 frees the block and returns null.
    EXPECT_EQ(realloc(text, 0), nullptr);
    // The 3-byte block cost 16 (3 + 8 rounds up to 16), so exactly 16 bytes come back.
    EXPECT_EQ(memmgr_get_free_heap() - before, 16u);
    // A null pointer makes realloc allocate, and the new block is zero-filled like any malloc.
    char* fresh = static_cast<char*>(realloc(nullptr, 4));
    EXPECT_TRUE(all_zero(fresh, 4));
    free(fresh);
    // Freeing null must return without effect.
    free(nullptr);
}

TEST(Heap, StrdupCopiesIntoTheHeap) {
    size_t before = memmgr_get_free_heap();
    char* copy = strdup("orvo");
    EXPECT_STREQ(copy, "orvo");
    // "orvo" plus its NUL is 5 bytes, which costs 16 like the 1- and 8-byte cases above.
    EXPECT_EQ(before - memmgr_get_free_heap(), 16u);
    // Copies at most 4 bytes and adds the terminator itself.
    char* part = strndup("orvobar", 4);
    EXPECT_STREQ(part, "orvo");
    free(part);
    free(copy);
}

TEST(Heap, MinimumFreeRemembersTheLowestPoint) {
    // 200000 bytes push the free heap well below its usual level, so the low-water mark must
    // record it.
    void* big = escape(malloc(200000));
    size_t low = memmgr_get_free_heap();
    free(big);
    EXPECT_LE(memmgr_get_minimum_free_heap(), low);
    EXPECT_GT(memmgr_get_free_heap(), memmgr_get_minimum_free_heap());
    // With the big block returned, the largest free block equals the whole free heap, so the heap
    // holds no fragmentation at this point.
    EXPECT_EQ(memmgr_heap_get_max_free_block(), memmgr_get_free_heap());
}

TEST(Heap, ThreadTraceCountsWhatTheThreadStillHolds) {
    // Static because the thread lambda captures nothing and has to reach these values.
    static void* kept;
    static size_t during;
    static size_t after_free_elsewhere;
    ToviThread* thread = tovi_thread_alloc_ex(
        "Traced", 1024,
        [](void*) -> int32_t {
            ToviThreadId self = tovi_thread_get_current_id();
            // Counting starts here, so only allocations made after this call count toward this
            // thread.
            memmgr_heap_enable_thread_trace(self);
            kept = malloc(40);
            void* temporary = malloc(24);
            // The temporary block is freed before the query, so only the 40-byte block counts. The
            // expected 40 is the requested size, not the 48-byte cost.
            free(temporary);
            during = memmgr_heap_get_thread_memory(self);
            // A block this thread allocated, freed by someone else, no longer counts.
            ToviThread* other = tovi_thread_alloc_ex(
                "Freer", 1024,
                [](void*) -> int32_t {
                    free(kept);
                    return 0;
                },
                nullptr);
            tovi_thread_start(other);
            // Joining first makes sure the other thread's free has happened before the count is
            // read again.
            tovi_thread_join(other);
            tovi_thread_free(other);
            after_free_elsewhere = memmgr_heap_get_thread_memory(self);
            // Disabling needs a matching enable, as the death test below shows.
            memmgr_heap_disable_thread_trace(self);
            return 0;
        },
        nullptr);
    tovi_thread_start(thread);
    tovi_thread_join(thread);
    tovi_thread_free(thread);
    EXPECT_EQ(during, 40u);
    EXPECT_EQ(after_free_elsewhere, 0u);
    // For a thread that is not traced, the query returns size_t(-1).
    EXPECT_EQ(memmgr_heap_get_thread_memory(tovi_thread_get_current_id()), static_cast<size_t>(-1));
}

TEST(Heap, FreeBlocksArePrintedOnTheThreadsStdout) {
    static std::string output;
    output.clear();
    ToviThread* thread = tovi_thread_alloc_ex(
        "Printer", 2048,
        [](void*) -> int32_t {
            // The stdout callback belongs to the thread that sets it, so it is installed inside
            // the printing thread.
            tovi_thread_set_stdout_callback(
                [](const char* data, size_t size, void*) { output.append(data, size); }, nullptr);
            memmgr_heap_printf_free_blocks();
            return 0;
        },
        nullptr);
    tovi_thread_start(thread);
    tovi_thread_join(thread);
    tovi_thread_free(thread);
    // The dump is expected to start with "A 0x", end with CRLF and contain " S ".
    EXPECT_TRUE(output.starts_with("A 0x")) << output;
    EXPECT_TRUE(output.ends_with("\r\n")) << output;
    EXPECT_NE(output.find(" S "), std::string::npos);
}

TEST(HeapDeathTest, MisuseAndExhaustionStopTheSystem) {
    // A zero-size allocation is treated as misuse, not as a valid empty block.
    EXPECT_CRASH(free(escape(malloc(0))), "\\] malloc\\(0\\)\r\n");
    // 3000000 bytes is more than the total heap checked above, 2455464.
    EXPECT_CRASH(free(escape(malloc(3000000))), "\\] out of memory\r\n");
    EXPECT_CRASH(
        {
            volatile size_t count = SIZE_MAX / 2;
            free(escape(calloc(count, 4)));
        },
        "\\] out of memory\r\n");
    EXPECT_CRASH(
        {
            // A zeroed block of the host allocator: no heap header in front.
            auto* not_ours = static_cast<char*>(std::aligned_alloc(16, 64));
            std::memset(not_ours, 0, 64);
            void* volatile inside = not_ours + 16;
            free(inside);
        },
        "\\] FreeRTOS Assert\r\n");
    EXPECT_CRASH(
        {
            HostIsrScope isr(15);
            free(escape(malloc(8)));
        },
        "\\[ISR SysTick\\] memmgt in ISR\r\n");
    EXPECT_CRASH(
        {
            memmgr_heap_enable_thread_trace(tovi_thread_get_current_id());
            memmgr_heap_enable_thread_trace(tovi_thread_get_current_id());
        },
        "tovi_check failed");
    // Disabling a thread that was never enabled fails the check.
    EXPECT_CRASH(memmgr_heap_disable_thread_trace(tovi_thread_get_current_id()),
                 "tovi_check failed");
}
