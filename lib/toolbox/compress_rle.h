#pragma once

// Run-length compression of pixel rows in blocks of `blk_size` bytes: a
// count byte 3..127 followed by one block for a run, or 0x80|n followed by
// n blocks as they are.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// False (and *result_len 0) when the result would not fit below `dest_len`
// bytes; `dest_len` must exceed `src_len`.
bool rle_compress(const uint8_t* src,
                  size_t src_len,
                  uint8_t* dest,
                  size_t dest_len,
                  size_t blk_size,
                  size_t* result_len);

#ifdef __cplusplus
}
#endif
