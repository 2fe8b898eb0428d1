#pragma once

// The storage benchmark: on Ok, a test file in "/ext" written and read back
// in chunks of several sizes, with the speeds per size; the file is removed.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Application body; `args` is ignored.
int32_t storage_benchmark(void* args);

#ifdef __cplusplus
}
#endif
