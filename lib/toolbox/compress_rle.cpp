#include "compress_rle.h"

#include <cstring>

#include "tovi/core/check.h"

namespace {

constexpr size_t kMaxGroup = 127;
constexpr size_t kMinRun = 3;

bool same_block(const uint8_t* a, const uint8_t* b, size_t blk_size) {
    return std::memcmp(a, b, blk_size) == 0;
}

// Blocks equal to the first one from `at` on, at most kMaxGroup.
size_t run_length(const uint8_t* src, size_t blocks, size_t at, size_t blk_size) {
    size_t run = 1;
    while(at + run < blocks && run < kMaxGroup &&
          same_block(src + at * blk_size, src + (at + run) * blk_size, blk_size)) {
        run++;
    }
    return run;
}

// The blocks of a literal group from `at` on: a block that differs from the
// next joins with the repeats pending before it; more than 3 pending repeats
// end the group without them, since they compress better as a run.
size_t literal_length(const uint8_t* src, size_t blocks, size_t at, size_t blk_size) {
    size_t count = 0;
    size_t repeats = 0;
    for(size_t index = at; index < blocks && count < kMaxGroup; index++) {
        bool last = index + 1 == blocks;
        if(last || !same_block(src + index * blk_size, src + (index + 1) * blk_size, blk_size)) {
            count += repeats + 1;
            repeats = 0;
        } else {
            repeats++;
            if(repeats > kMinRun) break;
        }
    }
    if(count == 0) count = 1;
    return count > kMaxGroup ? kMaxGroup : count;
}

}  // namespace

extern "C" bool rle_compress(const uint8_t* src,
                             size_t src_len,
                             uint8_t* dest,
                             size_t dest_len,
                             size_t blk_size,
                             size_t* result_len) {
    tovi_check(src);
    tovi_check(dest);
    tovi_check(result_len);
    tovi_check(blk_size > 0);
    tovi_check(dest_len > src_len);
    size_t blocks = src_len / blk_size;
    size_t at = 0;
    size_t out = 0;
    *result_len = 0;
    while(at < blocks) {
        size_t run = run_length(src, blocks, at, blk_size);
        if(run >= kMinRun) {
            if(out + 1 + blk_size >= dest_len) return false;
            dest[out++] = static_cast<uint8_t>(run);
            std::memcpy(dest + out, src + at * blk_size, blk_size);
            out += blk_size;
            at += run;
            continue;
        }
        size_t count = literal_length(src, blocks, at, blk_size);
        if(out + 1 + count * blk_size >= dest_len) return false;
        dest[out++] = static_cast<uint8_t>(0x80 | count);
        std::memcpy(dest + out, src + at * blk_size, count * blk_size);
        out += count * blk_size;
        at += count;
    }
    *result_len = out;
    return true;
}
