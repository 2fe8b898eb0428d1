// The firmware heap on the host: blocks come from the host allocator, the
// rules and figures from the core's heap module. The firmware's calls to
// malloc and friends reach here through the linker's symbol wrapping, so the
// host's own libraries keep the host allocator untouched.

#include <cstdint>
#include <cstdlib>

#include "heap_port.h"
#include "tovi/core/memmgr_heap.h"

extern "C" {
void* __real_malloc(size_t size);
void __real_free(void* pointer);
}

namespace {

// In front of every block: tells our blocks from foreign pointers and keeps
// the size. 16 bytes keep the block aligned for any type.
struct alignas(16) BlockHeader {
    uint64_t magic;
    uint64_t size;
};

constexpr uint64_t kMagic = 0x4F52564F48454150ULL;

BlockHeader* header_of(const void* pointer) {
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(pointer)) -
                                          sizeof(BlockHeader));
}

}  // namespace

extern "C" {

void* heap_port_block_alloc(size_t size) {
    auto* header = static_cast<BlockHeader*>(__real_malloc(sizeof(BlockHeader) + size));
    if(!header) return nullptr;
    header->magic = kMagic ^ size;
    header->size = size;
    return header + 1;
}

void heap_port_block_free(void* block) {
    BlockHeader* header = header_of(block);
    header->magic = 0;
    __real_free(header);
}

bool heap_port_block_size(const void* pointer, size_t* size) {
    if(reinterpret_cast<uintptr_t>(pointer) % alignof(BlockHeader) != 0) return false;
    const BlockHeader* header = header_of(pointer);
    if(header->magic != (kMagic ^ header->size)) return false;
    *size = header->size;
    return true;
}

void* __wrap_malloc(size_t size) {
    return memmgr_heap_malloc(size);
}

void* __wrap_calloc(size_t count, size_t size) {
    return memmgr_heap_calloc(count, size);
}

void* __wrap_realloc(void* pointer, size_t size) {
    return memmgr_heap_realloc(pointer, size);
}

void __wrap_free(void* pointer) {
    memmgr_heap_free(pointer);
}

char* __wrap_strdup(const char* text) {
    return memmgr_heap_strdup(text);
}

char* __wrap_strndup(const char* text, size_t length) {
    return memmgr_heap_strndup(text, length);
}

}  // extern "C"
